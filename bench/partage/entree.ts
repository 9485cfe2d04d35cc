// Bundled into one script for the snapshot benchmark: the real snapshot
// builder against Chromium's own IndexedDB. While it runs, a 10 ms ticker
// records the longest stretch the page could not answer.
import type { EnregistrementModule } from '../../client/src/records/catalogue';
import { creerContexte, type Contexte } from '../../client/src/records/contexte';
import { ouvrirBase, tableModule } from '../../client/src/records/db';
import { profilDefaut } from '../../client/src/records/profil';
import { construireSnapshot } from '../../client/src/sharing/proprietaire/snapshot';

let ctx: Contexte;

function fiche(i: number): EnregistrementModule {
  const q = 10 + (i % 50);
  const jour = String(1 + (i % 28)).padStart(2, '0');
  const mois = String(1 + (i % 12)).padStart(2, '0');
  return {
    id: `fiche-${String(i).padStart(6, '0')}`,
    op_uuid: `op-fiche-${i}`,
    version_enregistrement: 1,
    cree_le: '2025-11-28T05:30:00.000Z',
    modifie_le: '2025-11-28T05:30:00.000Z',
    est_exemple: false,
    est_formation: false,
    numero_bon: `PMR-VT-${String(i).padStart(5, '0')}`,
    date_vente: `${jour}/${mois}/2025`,
    date_livraison: `${jour}/${mois}/2025`,
    nom_client: `Client ${i} — Étal Marché Total (Bacongo)`,
    categorie_vente: 'Poulets de chair vifs',
    conditionnement: 'Par tête vif / plumé',
    quantite: q,
    prix_unitaire: 4200,
    montant_total: q * 4200,
    montant_verse: q * 4200,
    reste_a_payer: 0,
    mode_paiement: 'Espèces',
    statut: 'Livré & Payé comptant',
    observations: 'Bande B-09 à 43 jours (poids moyen 2,1 kg vif) ; livrés en caisses aérées à 5 h 30, réglés comptant.',
  };
}

export async function preparer(n: number): Promise<void> {
  ctx = creerContexte(await ouvrirBase());
  await tableModule(ctx.db, 'ventes_avicoles').bulkPut(Array.from({ length: n }, (_, i) => fiche(i)));
}

export interface Mesure {
  ms: number;
  octets: number;
  /** Longest gap between two ticks of the 10 ms timer. */
  blocageMaxMs: number;
  /** Longest task reported by the long-task observer. */
  tacheMaxMs: number;
}

async function mesurer(travail: () => Promise<number>): Promise<Mesure> {
  await new Promise((r) => setTimeout(r, 300));
  let tacheMaxMs = 0;
  const observateur = new PerformanceObserver((l) => {
    for (const e of l.getEntries()) tacheMaxMs = Math.max(tacheMaxMs, e.duration);
  });
  observateur.observe({ type: 'longtask' });
  let dernier = performance.now();
  let blocageMaxMs = 0;
  const minuterie = setInterval(() => {
    const t = performance.now();
    blocageMaxMs = Math.max(blocageMaxMs, t - dernier);
    dernier = t;
  }, 10);
  const debut = performance.now();
  const octets = await travail();
  const ms = performance.now() - debut;
  blocageMaxMs = Math.max(blocageMaxMs, performance.now() - dernier);
  clearInterval(minuterie);
  // Long-task entries are delivered after their task.
  await new Promise((r) => setTimeout(r, 100));
  observateur.disconnect();
  return { ms, octets, blocageMaxMs, tacheMaxMs };
}

/** The snapshot as the sharing switch and the pushes build it. */
export function construire(): Promise<Mesure> {
  return mesurer(async () => (await construireSnapshot(ctx, { invitations: [], profil: profilDefaut() })).length);
}

/** The same content serialised in one piece (the object is rebuilt before the timing). */
export async function enUnMorceau(): Promise<Mesure> {
  const objet = JSON.parse(await construireSnapshot(ctx, { invitations: [], profil: profilDefaut() })) as unknown;
  return mesurer(() => Promise.resolve(JSON.stringify(objet).length));
}

/** What the window's bridge does with a push: the command and its argument in one JSON text. */
export function avecPont(): Promise<Mesure> {
  return mesurer(async () => {
    const texte = await construireSnapshot(ctx, { invitations: [], profil: profilDefaut() });
    return JSON.stringify({ cmd: 'maj_snapshot_wifi', args: { snapshotJson: texte } }).length;
  });
}
