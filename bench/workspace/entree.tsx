// Bundled into one script for the module screen benchmark: the real module
// screen and record store, run against the browser's own IndexedDB.
import '../../client/assets/kestor.css';
import { render } from 'preact';
import { moduleParId } from '../../client/src/records/catalogue';
import { creerContexte, type Contexte } from '../../client/src/records/contexte';
import { ouvrirBase } from '../../client/src/records/db';
import { profilDefaut } from '../../client/src/records/profil';
import { EcranModule } from '../../client/src/workspace/EcranModule';
import { decomposerOuverture, mesurerLectures, type MesureLecture } from '../lectures';
import { semerVentes } from '../ventes';

let contexte: Contexte | undefined;
async function ctx(): Promise<Contexte> {
  contexte ??= creerContexte(await ouvrirBase());
  return contexte;
}

/** A new connection: the records kept in memory belong to the old one, so the next opening reads the table. */
async function nouvelleConnexion(): Promise<void> {
  contexte?.db.close();
  contexte = creerContexte(await ouvrirBase());
}

/** Seeds n sales through the record store (each with its journal entry). */
export async function semer(n: number): Promise<number> {
  return semerVentes(await ctx(), 0, n);
}

/** Raw reads of a module store, as the real-window benchmark times them in WebKit. */
export async function lectures(table: string, fois: number): Promise<MesureLecture[]> {
  return mesurerLectures(await ctx(), table, fois);
}

const apresPeinture = () => new Promise<number>((r) => requestAnimationFrame(() => setTimeout(() => r(performance.now()))));

let hote: HTMLElement | undefined;

/**
 * Mounts the module screen and resolves with the time until its list is
 * painted, and the longest task the main thread ran meanwhile. `premiere`:
 * as the first opening of the page (nothing kept in memory), otherwise as a
 * module opened again.
 */
export async function ouvrir(premiere: boolean): Promise<{ ms: number; tacheMaxMs: number }> {
  if (hote) render(null, hote);
  hote ??= document.body.appendChild(document.createElement('div'));
  if (premiere) await nouvelleConnexion();
  await apresPeinture();
  const c = await ctx();
  const taches: number[] = [];
  const observateur = new PerformanceObserver((l) => {
    for (const e of l.getEntries()) taches.push(e.duration);
  });
  observateur.observe({ type: 'longtask' });
  const debut = performance.now();
  render(
    <EcranModule
      config={moduleParId('module1')!}
      ctx={c}
      utilisateur="proprietaire"
      role="proprietaire"
      devise="FCFA"
      structure={profilDefaut()}
      modeFormation={false}
    />,
    hote,
  );
  while (document.querySelector('[data-testid="liste-module1"] tbody tr[data-id]') === null) await apresPeinture();
  const fin = await apresPeinture();
  observateur.disconnect();
  return { ms: fin - debut, tacheMaxMs: Math.max(0, ...taches) };
}

/** Rows in the table's DOM and the header's count. */
export function etat(): { lignes: number; compte: string } {
  return {
    lignes: document.querySelectorAll('[data-testid="liste-module1"] tbody tr[data-id]').length,
    compte: document.querySelector('[data-testid="compte-module1"]')?.textContent ?? '',
  };
}

/**
 * Arms a measure of the next keystroke in the search field: from the key
 * event's own time stamp to the first moment after the next paint (the
 * screen re-renders in a microtask after the input event, before that paint).
 */
let frappe: Promise<number> | undefined;

export function armerFrappe(): void {
  const champ = document.querySelector<HTMLInputElement>('[data-testid="recherche-module1"]')!;
  frappe = new Promise((resolve) => {
    champ.addEventListener(
      'keydown',
      (e) => {
        const debut = e.timeStamp;
        champ.addEventListener('input', () => void apresPeinture().then((fin) => resolve(fin - debut)), { once: true });
      },
      { once: true },
    );
  });
}

export function dureeFrappe(): Promise<number> | undefined {
  return frappe;
}

/** The breakdown of a first opening, `fois` times. */
export async function decomposer(fois: number): Promise<Record<string, number>[]> {
  const tours: Record<string, number>[] = [];
  for (let i = 0; i < fois; i += 1) tours.push(await decomposerOuverture());
  return tours;
}
