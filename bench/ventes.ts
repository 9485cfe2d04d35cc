// The sales the benchmarks seed: a deterministic generator (clients, markets,
// dates over two years, amounts, statuses), so every run and every engine
// reads the same records. Imported by the bundled bench entries.
import { moduleParId, type DefinitionModule } from '../client/src/records/catalogue';
import type { Contexte } from '../client/src/records/contexte';
import { tableModule } from '../client/src/records/db';
import { sauverEnregistrement } from '../client/src/records/store';

const PRENOMS = ['Albertine', 'Jean-Pierre', 'Mireille', 'Clarisse', 'Serge', 'Gervais', 'Prisca', 'Rodrigue', 'Nadège', 'Aimé'];
const NOMS = ['Moukoko', 'Nganga', 'Mabiala', 'Loubaki', 'Bouanga', 'Makosso', 'Samba', 'Kimbembe', 'Tchicaya', 'Ndinga'];
const MARCHES = ['Marché Total (Bacongo)', 'Marché Poto-Poto', 'Marché Moungali', 'Rôtisserie Le Flambeau', 'Superette L’Étoile'];

/** A small deterministic generator, so every run seeds the same records. */
export function generateur(graine: number): () => number {
  let x = graine;
  return () => {
    x = (x * 1103515245 + 12345) % 2147483648;
    return x / 2147483648;
  };
}

export function vente(m: DefinitionModule, i: number, hasard: () => number): Record<string, string | number> {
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

/**
 * Seeds sales `debut` to `fin - 1` of the sequence through the record store
 * (each with its journal entry), inside one outer transaction so that seeding
 * takes seconds, not minutes. Slices of one sequence seed the same records
 * as one call, so a slow engine can be fed a slice at a time.
 */
export async function semerVentes(ctx: Contexte, debut: number, fin: number): Promise<number> {
  const m = moduleParId('module1')!;
  const store = tableModule(ctx.db, m.table);
  const hasard = generateur(42);
  // The generator's state at `debut`: draw what the earlier sales drew.
  for (let i = 0; i < debut; i += 1) vente(m, i, hasard);
  const t0 = performance.now();
  await ctx.db.transaction('rw', [store, ctx.db.journal, ctx.db.meta], async () => {
    for (let i = debut; i < fin; i += 1) await sauverEnregistrement(ctx, m.table, vente(m, i, hasard), 'proprietaire');
  });
  return performance.now() - t0;
}
