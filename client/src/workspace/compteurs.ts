/** Record counts per module, as the dashboard and the frame show them. */
import { MODULES } from '../records/catalogue';
import type { Contexte } from '../records/contexte';
import { compterHorsFormation } from '../records/lecture';

export type CompteursModules = Readonly<Record<string, number>>;

/** Rows that count: everything but training records. */
function compter(lignes: readonly unknown[]): number {
  return lignes.filter((l) => (l as { est_formation?: unknown } | null)?.est_formation !== true).length;
}

/** Counts of the local database (owner's device), without reading the tables. */
export async function compterEnregistrements(ctx: Contexte): Promise<CompteursModules> {
  const parTable = await compterHorsFormation(ctx);
  const compteurs: Record<string, number> = {};
  for (const module of MODULES) compteurs[module.id] = parTable[module.table] ?? 0;
  return compteurs;
}

/** Counts of snapshot tables keyed by table name (collaborator's device). */
export function compterTables(tables: Readonly<Record<string, unknown>>): CompteursModules {
  const compteurs: Record<string, number> = {};
  for (const module of MODULES) {
    const lignes = tables[module.table];
    compteurs[module.id] = Array.isArray(lignes) ? compter(lignes) : 0;
  }
  return compteurs;
}

export function totalEnregistrements(compteurs: CompteursModules): number {
  return MODULES.reduce((total, m) => total + (compteurs[m.id] ?? 0), 0);
}
