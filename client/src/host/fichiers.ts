/** Save-file wrapper: host command or browser download. */
import { base64VersOctets, octetsVersBase64 } from './base64';
import { hostDisponible, invoke, texteErreur } from './bridge';
import { IDENTITE } from '../records/catalogue';

/** Delay before the object URL of a browser download is released. */
const DELAI_LIBERATION_MS = 1500;

/** Result record of file and document operations. */
export interface ResultatFichier {
  ok: boolean;
  chemin: string;
  message: string;
}

/** Product name without accents nor unusual characters: "KESTOR Plumora". */
export function nomDossierApp(nom: string = IDENTITE.nom): string {
  const propre = nom
    .normalize('NFD')
    .replace(/[\u0300-\u036f]/g, '')
    .replace(/[^A-Za-z0-9 _-]/g, '')
    .trim();
  return propre === '' ? 'KESTOR' : propre;
}

export async function enregistrerFichier(
  nomFichier: string,
  typeMime: string,
  contenuBase64: string,
  ouvrirApres = false,
): Promise<ResultatFichier> {
  if (hostDisponible()) {
    try {
      const chemin = await invoke('enregistrer_fichier_local', {
        dossierApp: nomDossierApp(),
        nomFichier,
        contenuBase64,
        ouvrirApres,
      });
      return { ok: true, chemin, message: `Fichier enregistré dans : ${chemin}` };
    } catch (e) {
      return { ok: false, chemin: '', message: `Échec d'enregistrement Windows : ${texteErreur(e)}` };
    }
  }
  return telecharger(nomFichier, typeMime, contenuBase64);
}

/**
 * Raw bytes per part of a save in parts: about 2.7 MiB of base64 per bridge
 * call, under the 4 MiB a call may carry through the test harness. A multiple
 * of 3, so that only the last part's base64 ends with padding.
 */
export const OCTETS_PAR_PARTIE = 2 * 1024 * 1024 - ((2 * 1024 * 1024) % 3);

/** Engines that have it encode natively, without a binary string in between. */
type AvecBase64 = Uint8Array & { toBase64?: () => string };

function base64(octets: Uint8Array): string {
  const natif = (octets as AvecBase64).toBase64;
  return typeof natif === 'function' ? natif.call(octets) : octetsVersBase64(octets);
}

/** Lets the page paint and handle input before the next part. */
function ceder(): Promise<void> {
  return new Promise((resolve) => {
    setTimeout(resolve, 0);
  });
}

/** A failure of the source of the bytes, as opposed to one of the host. */
class EchecSource extends Error {
  constructor(readonly source: unknown) {
    super('échec de la source');
  }
}

/**
 * Saves, through the desktop host, a file given as byte slices (of any size)
 * without ever holding it whole: the bytes go in parts of OCTETS_PAR_PARTIE,
 * each its own bridge call, and the file appears under its name only once
 * the last part is in. `onProgres` gets the bytes sent after each part. On a
 * failure of the host the transfer is abandoned (nothing is left on disk) and
 * the failure comes back as the result; a failure of the source is thrown
 * after the same abandon.
 */
export async function enregistrerFichierEnParties(
  nomFichier: string,
  morceaux: Iterable<Uint8Array> | AsyncIterable<Uint8Array>,
  options: { ouvrirApres?: boolean; onProgres?: (octetsEnvoyes: number) => void; octetsParPartie?: number } = {},
): Promise<ResultatFichier> {
  const { ouvrirApres = false, onProgres = () => undefined, octetsParPartie = OCTETS_PAR_PARTIE } = options;
  let id: string | null = null;
  try {
    const transfert = await invoke('debuter_fichier_local', { dossierApp: nomDossierApp(), nomFichier });
    id = transfert;
    const partie = new Uint8Array(octetsParPartie);
    let rempli = 0;
    let envoyes = 0;
    const envoyer = async () => {
      await invoke('ajouter_fichier_local', { id: transfert, contenuBase64: base64(partie.subarray(0, rempli)) });
      envoyes += rempli;
      rempli = 0;
      onProgres(envoyes);
      await ceder();
    };
    const iterateur = Symbol.asyncIterator in morceaux ? morceaux[Symbol.asyncIterator]() : morceaux[Symbol.iterator]();
    for (;;) {
      let suivant: IteratorResult<Uint8Array>;
      try {
        suivant = await iterateur.next();
      } catch (e) {
        throw new EchecSource(e);
      }
      if (suivant.done === true) break;
      const morceau = suivant.value;
      for (let lu = 0; lu < morceau.length; ) {
        const n = Math.min(morceau.length - lu, octetsParPartie - rempli);
        partie.set(morceau.subarray(lu, lu + n), rempli);
        rempli += n;
        lu += n;
        if (rempli === octetsParPartie) await envoyer();
      }
    }
    if (rempli > 0) await envoyer();
    const chemin = await invoke('terminer_fichier_local', { id: transfert, ouvrirApres });
    id = null;
    return { ok: true, chemin, message: `Fichier enregistré dans : ${chemin}` };
  } catch (e) {
    if (id !== null) {
      // Best effort: the host also drops a transfer whose part failed.
      await invoke('abandonner_fichier_local', { id }).catch(() => undefined);
    }
    if (e instanceof EchecSource) throw e.source;
    return { ok: false, chemin: '', message: `Échec d'enregistrement Windows : ${texteErreur(e)}` };
  }
}

function telecharger(nomFichier: string, typeMime: string, contenuBase64: string): ResultatFichier {
  try {
    return telechargerBlob(nomFichier, new Blob([base64VersOctets(contenuBase64)], { type: typeMime }));
  } catch (e) {
    return { ok: false, chemin: '', message: `Échec du téléchargement : ${texteErreur(e)}` };
  }
}

/**
 * Browser download of content already held as a blob (large files built in
 * slices, which never become one base64 text in a browser).
 */
export function telechargerBlob(nomFichier: string, blob: Blob): ResultatFichier {
  try {
    const url = URL.createObjectURL(blob);
    const lien = document.createElement('a');
    lien.href = url;
    lien.download = nomFichier;
    lien.style.display = 'none';
    document.body.appendChild(lien);
    lien.click();
    lien.remove();
    // Releasing at once can cancel the download in some browsers.
    setTimeout(() => {
      URL.revokeObjectURL(url);
    }, DELAI_LIBERATION_MS);
    return { ok: true, chemin: nomFichier, message: `Fichier « ${nomFichier} » téléchargé.` };
  } catch (e) {
    return { ok: false, chemin: '', message: `Échec du téléchargement : ${texteErreur(e)}` };
  }
}
