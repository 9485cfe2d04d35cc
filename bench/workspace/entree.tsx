// Bundled into one script for the module screen benchmark: the real module
// screen and record store, run against the browser's own IndexedDB.
import '../../client/assets/kestor.css';
import { render } from 'preact';
import { moduleParId, type DefinitionModule } from '../../client/src/records/catalogue';
import { creerContexte, type Contexte } from '../../client/src/records/contexte';
import { ouvrirBase, tableModule } from '../../client/src/records/db';
import { profilDefaut } from '../../client/src/records/profil';
import { sauverEnregistrement } from '../../client/src/records/store';
import { EcranModule } from '../../client/src/workspace/EcranModule';

const PRENOMS = ['Albertine', 'Jean-Pierre', 'Mireille', 'Clarisse', 'Serge', 'Gervais', 'Prisca', 'Rodrigue', 'Nadège', 'Aimé'];
const NOMS = ['Moukoko', 'Nganga', 'Mabiala', 'Loubaki', 'Bouanga', 'Makosso', 'Samba', 'Kimbembe', 'Tchicaya', 'Ndinga'];
const MARCHES = ['Marché Total (Bacongo)', 'Marché Poto-Poto', 'Marché Moungali', 'Rôtisserie Le Flambeau', 'Superette L’Étoile'];

/** A small deterministic generator, so every run seeds the same records. */
function generateur(graine: number): () => number {
  let x = graine;
  return () => {
    x = (x * 1103515245 + 12345) % 2147483648;
    return x / 2147483648;
  };
}

function vente(m: DefinitionModule, i: number, hasard: () => number): Record<string, string | number> {
  const choisir = <T,>(liste: readonly T[]): T => liste[Math.floor(hasard() * liste.length)] as T;
  const option = (cle: string) => choisir(m.champs.find((c) => c.cle === cle)?.options ?? ['']);
  const quantite = 5 + Math.floor(hasard() * 120);
  const prix = 500 * (2 + Math.floor(hasard() * 12));
  const total = quantite * prix;
  const verse = hasard() < 0.6 ? total : Math.floor(total * hasard());
  const jour = 1 + Math.floor(hasard() * 28);
  const mois = 1 + Math.floor(hasard() * 12);
  const annee = 2025 + Math.floor(hasard() * 2);
  const date = `${String(jour).padStart(2, '0')}/${String(mois).padStart(2, '0')}/${annee}`;
  return {
    numero_bon: `PMR-VT-${String(i).padStart(5, '0')}`,
    date_vente: date,
    date_livraison: date,
    nom_client: `${choisir(PRENOMS)} ${choisir(NOMS)} — ${choisir(MARCHES)}`,
    categorie_vente: option('categorie_vente'),
    conditionnement: option('conditionnement'),
    quantite,
    prix_unitaire: prix,
    montant_total: total,
    montant_verse: verse,
    reste_a_payer: Math.max(0, total - verse),
    mode_paiement: option('mode_paiement'),
    statut: option('statut'),
    observations: `Bande B-${String(1 + (i % 40)).padStart(2, '0')}, poids moyen ${(1.6 + hasard()).toFixed(1)} kg vif.`,
  };
}

let contexte: Contexte | undefined;
async function ctx(): Promise<Contexte> {
  contexte ??= creerContexte(await ouvrirBase());
  return contexte;
}

/**
 * Seeds n sales through the record store (each with its journal entry), all
 * inside one outer transaction so that seeding takes seconds, not minutes.
 */
export async function semer(n: number): Promise<number> {
  const c = await ctx();
  const m = moduleParId('module1')!;
  const store = tableModule(c.db, m.table);
  const hasard = generateur(42);
  const debut = performance.now();
  await c.db.transaction('rw', [store, c.db.journal, c.db.meta], async () => {
    for (let i = 0; i < n; i += 1) await sauverEnregistrement(c, m.table, vente(m, i, hasard), 'proprietaire');
  });
  return performance.now() - debut;
}

const apresPeinture = () => new Promise<number>((r) => requestAnimationFrame(() => setTimeout(() => r(performance.now()))));

let hote: HTMLElement | undefined;

/**
 * Mounts the module screen and resolves with the time until its list is
 * painted, and the longest task the main thread ran meanwhile.
 */
export async function ouvrir(): Promise<{ ms: number; tacheMaxMs: number }> {
  if (hote) render(null, hote);
  hote ??= document.body.appendChild(document.createElement('div'));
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

/** Breakdown of an opening, for looking into where its time goes. */
export async function decomposer(): Promise<Record<string, number>> {
  const c = await ctx();
  const m = moduleParId('module1')!;
  const { chargerEnregistrements } = await import('../../client/src/workspace/donnees');
  const { trier, filtrer } = await import('../../client/src/workspace/listeVisible');
  const { valeursIndicateurs } = await import('../../client/src/workspace/colonnes');
  const t0 = performance.now();
  const brut = await tableModule(c.db, m.table).toArray();
  const t1 = performance.now();
  const liste = await chargerEnregistrements(c, m.table, false);
  const t2 = performance.now();
  const tries = trier(m, liste, 'date_vente', 'desc');
  const t3 = performance.now();
  const visibles = filtrer(m, tries, '', 'TOUS');
  valeursIndicateurs(m, visibles, 'FCFA');
  const t4 = performance.now();
  filtrer(m, tries, 'ma', 'TOUS');
  const t5 = performance.now();
  filtrer(m, tries, 'mab', 'TOUS');
  const t6 = performance.now();
  return { lecture: t1 - t0, lectureTriee: t2 - t1, tri: t3 - t2, indicateurs: t4 - t3, premiereRecherche: t5 - t4, recherche: t6 - t5, n: brut.length };
}
