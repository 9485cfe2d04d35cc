/**
 * The ids of training records, kept beside the module stores so that the
 * record counts need no table read.
 */
import { TABLES_MODULES } from './catalogue';
import type { Contexte } from './contexte';
import { tableModule } from './db';

/**
 * Meta key of the ids of training records, per module table. Booleans are
 * not index keys, so no index can tell training records apart; this list
 * lets the counts subtract them from each store's count() without reading
 * the tables. Every write of a training record adds its id (save, restore);
 * deletions take ids out. Absent on databases from before the list: then
 * nothing adds to it until one full scan has built it
 * (`construireIdsFormation`), which would otherwise miss older records.
 */
export const CLE_IDS_FORMATION = 'ids_formation';

export type IdsFormation = Record<string, string[]>;

/** The stored training-id lists, or null when the database has none yet. */
export function idsFormation(valeur: unknown): IdsFormation | null {
  if (typeof valeur !== 'object' || valeur === null || Array.isArray(valeur)) return null;
  const listes: IdsFormation = {};
  for (const table of TABLES_MODULES) {
    const ids: unknown = (valeur as Record<string, unknown>)[table];
    listes[table] = Array.isArray(ids) ? ids.filter((id): id is string => typeof id === 'string') : [];
  }
  return listes;
}

/**
 * Changes one table's training list, in the caller's transaction (which
 * holds `meta`). Without a stored list nothing is written: a partial list
 * would hide the training records the first scan must find.
 */
export async function majIdsFormation(ctx: Contexte, table: string, changer: (ids: readonly string[]) => string[]): Promise<void> {
  const listes = idsFormation((await ctx.db.meta.get(CLE_IDS_FORMATION))?.valeur);
  if (listes === null) return;
  const avant = listes[table] ?? [];
  const ids = [...new Set(changer(avant))];
  if (ids.length === avant.length && ids.every((id, i) => id === avant[i])) return;
  await ctx.db.meta.put({ cle: CLE_IDS_FORMATION, valeur: { ...listes, [table]: ids } });
}

export function sans(retraits: readonly string[]): (ids: readonly string[]) => string[] {
  const partis = new Set(retraits);
  return (ids) => ids.filter((id) => !partis.has(id));
}

/** Only a stored `true` marks training, whatever older data or backups hold. */
export function estFormation(enregistrement: unknown): boolean {
  return (enregistrement as { est_formation?: unknown } | null | undefined)?.est_formation === true;
}

/**
 * Builds the training-id lists from every module record, once per database
 * (a database from before the lists). One transaction: no write slips
 * between the scan and the stored list.
 */
export async function construireIdsFormation(ctx: Contexte): Promise<IdsFormation> {
  const stores = TABLES_MODULES.map((table) => tableModule(ctx.db, table));
  return ctx.db.transaction('rw', [...stores, ctx.db.meta], async () => {
    const existantes = idsFormation((await ctx.db.meta.get(CLE_IDS_FORMATION))?.valeur);
    if (existantes !== null) return existantes;
    const listes: IdsFormation = {};
    for (const table of TABLES_MODULES) {
      const ids: string[] = [];
      await tableModule(ctx.db, table).each((e) => {
        if (estFormation(e)) ids.push(e.id);
      });
      listes[table] = ids;
    }
    await ctx.db.meta.put({ cle: CLE_IDS_FORMATION, valeur: listes });
    return listes;
  });
}
