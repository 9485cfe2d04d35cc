/**
 * The credential hashes of a collaborator's sign-in (up to four), each in a
 * worker of its own so that they run side by side and the page stays
 * responsive. Where workers are missing the hashes run here, one by one.
 */
import { hacherSecret } from '../../shell/compte/credentials';
import type { DemandeHachage, ReponseHachage } from './travailleurHachage';
import TravailleurHachage from './travailleurHachage?worker';

function dansUnTravailleur(demande: DemandeHachage): Promise<string> {
  return new Promise((resoudre, rejeter) => {
    const t = new TravailleurHachage();
    t.onmessage = (e: MessageEvent<ReponseHachage>) => {
      t.terminate();
      if (e.data.ok) resoudre(e.data.hex);
      else rejeter(new Error(e.data.message));
    };
    t.onerror = (e) => {
      e.preventDefault();
      t.terminate();
      rejeter(new Error(e.message === '' ? 'Calcul du hachage impossible' : e.message));
    };
    t.postMessage(demande);
  });
}

function travailleursDisponibles(): boolean {
  return typeof Worker !== 'undefined' && import.meta.env.MODE !== 'test';
}

/**
 * Hashes every request; `onProgression(faits, total)` after each one ends.
 * Rejects with the first failure.
 */
export async function hacherTout(
  demandes: readonly DemandeHachage[],
  onProgression: (faits: number, total: number) => void = () => undefined,
): Promise<string[]> {
  let faits = 0;
  const suivre = (hex: string) => {
    faits += 1;
    onProgression(faits, demandes.length);
    return hex;
  };
  if (!travailleursDisponibles()) {
    const resultats: string[] = [];
    for (const d of demandes) resultats.push(suivre(await hacherSecret(d.secret, d.selHex, d.iterations)));
    return resultats;
  }
  return Promise.all(demandes.map((d) => dansUnTravailleur(d).then(suivre)));
}
