// Bundled into one script for the records benchmark: the real record store
// and journal, run against the browser's own IndexedDB.
import { creerContexte } from '../../client/src/records/contexte';
import { ouvrirBase } from '../../client/src/records/db';
import { verifierJournal } from '../../client/src/records/journal';
import { lireTable, sauverEnregistrement } from '../../client/src/records/store';

export interface Mesures {
  enregistrements: number;
  sauvegardeMs: number;
  lecturesMs: number[];
  verificationsMs: number[];
  entreesJournal: number;
}

function vente(i: number): Record<string, string | number> {
  return {
    numero_bon: `PMR-VT-${String(i).padStart(4, '0')}`,
    date_vente: '28/11/2026',
    date_livraison: '28/11/2026',
    nom_client: `Client ${i} — Étal Marché Total (Bacongo)`,
    categorie_vente: 'Poulets de chair vifs',
    conditionnement: 'Par tête vif / plumé',
    quantite: 10 + (i % 50),
    prix_unitaire: 4200,
    montant_total: (10 + (i % 50)) * 4200,
    montant_verse: 42000,
    reste_a_payer: Math.max(0, (10 + (i % 50)) * 4200 - 42000),
    mode_paiement: 'Espèces',
    statut: 'Livré & Payé comptant',
    observations: 'Bande B-09 à 43 jours (poids moyen 2,1 kg vif) ; livrés en caisses aérées à 5 h 30, réglés comptant.',
  };
}

/** Saves n records one by one (n journal entries), then times whole-table reads and journal verifications. */
export async function mesurer(n: number, repetitions: number): Promise<Mesures> {
  const ctx = creerContexte(await ouvrirBase());
  const debut = performance.now();
  for (let i = 0; i < n; i += 1) await sauverEnregistrement(ctx, 'ventes_avicoles', vente(i), 'proprietaire');
  const sauvegardeMs = performance.now() - debut;

  const lecturesMs: number[] = [];
  const verificationsMs: number[] = [];
  let entreesJournal = 0;
  for (let r = 0; r < repetitions; r += 1) {
    let t = performance.now();
    const lignes = await lireTable(ctx, 'ventes_avicoles');
    lecturesMs.push(performance.now() - t);
    if (lignes.length !== n) throw new Error(`${lignes.length} lignes lues au lieu de ${n}`);

    t = performance.now();
    const verification = await verifierJournal(ctx.db);
    verificationsMs.push(performance.now() - t);
    if (!verification.intact) throw new Error(`journal non intact : ${JSON.stringify(verification)}`);
    entreesJournal = verification.total;
  }
  ctx.db.close();
  return { enregistrements: n, sauvegardeMs, lecturesMs, verificationsMs, entreesJournal };
}
