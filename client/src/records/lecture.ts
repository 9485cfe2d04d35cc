/**
 * Reads of the module tables as the screens and the frame need them: whole
 * tables, kept in memory until the table changes, and record counts that
 * never read a table.
 *
 * A table's copy is tagged with the table's generation, which Dexie's
 * `storagemutated` event moves once a write transaction has committed: in
 * this page (record store, restores, examples, anything written through
 * Dexie) and in any other page of the same origin (Dexie relays the event
 * over a BroadcastChannel). The generation is taken before the read starts,
 * so a change committed during the read leaves the copy stale, never wrong.
 */
import { Dexie } from 'dexie';
import { TABLES_MODULES, type EnregistrementModule } from './catalogue';
import type { Contexte } from './contexte';
import { tableModule, verifierTable, type BaseKestor } from './db';
import { CLE_IDS_FORMATION, construireIdsFormation, idsFormation, type IdsFormation } from './idsFormation';

/** Committed changes per "database name/table". */
const generations = new Map<string, number>();

// Parts are named "idb://{database}/{table}/{index}" (the empty index is the key).
Dexie.on('storagemutated', (parties) => {
  const tables = new Set<string>();
  for (const partie of Object.keys(parties)) {
    if (!partie.startsWith('idb://')) continue;
    tables.add(partie.slice('idb://'.length, partie.lastIndexOf('/')));
  }
  for (const cle of tables) generations.set(cle, (generations.get(cle) ?? 0) + 1);
});

interface Copie {
  generation: number;
  enregistrements: readonly EnregistrementModule[];
}

const copies = new WeakMap<BaseKestor, Map<string, Copie>>();

function copiesDe(db: BaseKestor): Map<string, Copie> {
  let parTable = copies.get(db);
  if (parTable === undefined) {
    parTable = new Map();
    copies.set(db, parTable);
  }
  return parTable;
}

/** Records per `getAll` slice: each slice is decoded in a task of its own. */
export const TRANCHE_LECTURE = 2000;

/**
 * The whole table from the database, in key order, in one read transaction
 * (a consistent snapshot), in slices that each start after the last key of
 * the one before.
 */
export async function lireTableEntiere(ctx: Contexte, table: string, taille = TRANCHE_LECTURE): Promise<EnregistrementModule[]> {
  verifierTable(table);
  const store = tableModule(ctx.db, table);
  return ctx.db.transaction('r', store, async () => {
    const tout: EnregistrementModule[] = [];
    let tranche = await store.limit(taille).toArray();
    for (;;) {
      for (const e of tranche) tout.push(e);
      const derniere = tranche[tranche.length - 1];
      if (tranche.length < taille || derniere === undefined) return tout;
      tranche = await store.where(':id').above(derniere.id).limit(taille).toArray();
    }
  });
}

/**
 * A whole module table, as the screens read it: the copy kept in memory when
 * the table has not changed since it was read, else a new read. The records
 * are shared between callers and must not be changed.
 */
export async function lireTable(ctx: Contexte, table: string): Promise<readonly EnregistrementModule[]> {
  verifierTable(table);
  const cle = `${ctx.db.name}/${table}`;
  const generation = generations.get(cle) ?? 0;
  const parTable = copiesDe(ctx.db);
  const copie = parTable.get(table);
  if (copie !== undefined && copie.generation === generation) return copie.enregistrements;
  const enregistrements = await lireTableEntiere(ctx, table);
  parTable.set(table, { generation, enregistrements });
  return enregistrements;
}

/**
 * Records per module table, training records left out: each store's count()
 * less its listed training records that are still training records. Nothing
 * reads a table, except the one scan that builds the lists on a database
 * from before them.
 */
export async function compterHorsFormation(ctx: Contexte): Promise<Record<string, number>> {
  const stores = TABLES_MODULES.map((table) => tableModule(ctx.db, table));
  const compter = (listes: IdsFormation) =>
    Promise.all(
      TABLES_MODULES.map(async (table) => {
        const store = tableModule(ctx.db, table);
        const ids = listes[table] ?? [];
        const [total, listes_] = await Promise.all([store.count(), ids.length === 0 ? [] : store.bulkGet(ids)]);
        const formation = listes_.filter((e) => e?.est_formation === true).length;
        return [table, total - formation] as const;
      }),
    );
  const lus = await ctx.db.transaction('r', [...stores, ctx.db.meta], async () => {
    const listes = idsFormation((await ctx.db.meta.get(CLE_IDS_FORMATION))?.valeur);
    return listes === null ? null : compter(listes);
  });
  if (lus !== null) return Object.fromEntries(lus);
  const listes = await construireIdsFormation(ctx);
  return Object.fromEntries(await ctx.db.transaction('r', stores, () => compter(listes)));
}
