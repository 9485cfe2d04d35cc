// The real module screen mounted into the harness page, on the browser's real
// IndexedDB and the real record store, with the frame's inputs as props.
import { render } from 'preact';
import { useState } from 'preact/hooks';
import { moduleParId, type EnregistrementModule } from '../../client/src/records/catalogue';
import { creerContexte, type Contexte } from '../../client/src/records/contexte';
import { ouvrirBase } from '../../client/src/records/db';
import { profilDefaut } from '../../client/src/records/profil';
import { chargerExemples, lireTable, sauverEnregistrement } from '../../client/src/records/store';
import { EcranModule, type ProprietesEcranModule } from '../../client/src/workspace/EcranModule';

export interface Montage {
  module: string;
  role?: string;
  modeFormation?: boolean;
  utilisateur?: string;
}

/** What the screen reported to its frame, in order. */
export const evenements: unknown[][] = [];

let contexte: Promise<Contexte> | undefined;
function ctx(): Promise<Contexte> {
  contexte ??= ouvrirBase().then((db) => creerContexte(db));
  return contexte;
}

export async function chargerLesExemples(): Promise<number> {
  return chargerExemples(await ctx(), 'proprietaire');
}

export async function sauver(table: string, donnees: Record<string, string | number | boolean>): Promise<EnregistrementModule> {
  return sauverEnregistrement(await ctx(), table, donnees, 'proprietaire');
}

export async function lire(table: string): Promise<EnregistrementModule[]> {
  // A copy: the store hands out its kept, read-only list.
  return [...(await lireTable(await ctx(), table))];
}

export async function journal(): Promise<{ action: string; cible: string; details: string }[]> {
  const entrees = await (await ctx()).db.journal.orderBy('horodatage').toArray();
  return entrees.map(({ action, cible, details }) => ({ action, cible, details }));
}

let changer: ((m: Montage) => void) | undefined;

/** Another module, role or mode, as the frame would give it. */
export function changerMontage(m: Montage): void {
  changer?.(m);
}

function Banc({ initial, c }: { initial: Montage; c: Contexte }) {
  const [m, setM] = useState(initial);
  changer = setM;
  const config = moduleParId(m.module);
  if (config === undefined) return <p>Module inconnu</p>;
  const props: ProprietesEcranModule = {
    config,
    ctx: c,
    utilisateur: m.utilisateur ?? 'proprietaire',
    role: m.role ?? 'proprietaire',
    devise: 'FCFA',
    structure: { ...profilDefaut(), nomOrganisme: 'Ferme Avicole du Pool' },
    modeFormation: m.modeFormation ?? false,
    onDirtyChange: (d) => evenements.push(['modifie', d]),
    onVueChange: (v, t) => evenements.push(['vue', v, t]),
    onDonneesModifiees: () => evenements.push(['donnees']),
    onEntrainerFormulaire: (id) => {
      evenements.push(['entrainer', id]);
      setM({ ...m, modeFormation: true });
    },
  };
  return <EcranModule {...props} />;
}

/**
 * Mounts the screen in a fresh element in place of the page's own content,
 * so the page's stylesheet applies but nothing else shares the viewport.
 */
export async function monter(m: Montage): Promise<void> {
  const c = await ctx();
  const hote = document.createElement('div');
  hote.id = 'essai-module';
  document.body.replaceChildren(hote);
  render(<Banc initial={m} c={c} />, hote);
}

/** The frame's Back: true when the screen consumed it. */
export function retour(): boolean {
  const e = new Event('kestor-back-module', { cancelable: true });
  window.dispatchEvent(e);
  return e.defaultPrevented;
}
