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
import { cmp, Dexie } from 'dexie';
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
  // Told once the event is over, never from inside Dexie's dispatch.
  for (const cle of tables) {
    const ecouteurs = ecouteursParTable.get(cle);
    if (ecouteurs === undefined) continue;
    queueMicrotask(() => {
      for (const ecouteur of ecouteurs) ecouteur();
    });
  }
});

const ecouteursParTable = new Map<string, Set<() => void>>();

/**
 * Calls `ecouteur` after each committed change of the table, made in this
 * page or in another page of the application (a screen showing the table
 * reads it again: records written meanwhile by another part of the page,
 * such as the dashboard's examples, appear). Returns the unsubscribe.
 */
export function suivreTable(ctx: Contexte, table: string, ecouteur: () => void): () => void {
  const cle = `${ctx.db.name}/${table}`;
  let ecouteurs = ecouteursParTable.get(cle);
  if (ecouteurs === undefined) {
    ecouteurs = new Set();
    ecouteursParTable.set(cle, ecouteurs);
  }
  const appel = () => {
    ecouteur();
  };
  ecouteurs.add(appel);
  return () => {
    ecouteurs.delete(appel);
  };
}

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

/** The first slice of a table: a small table ends there, in one request. */
export const PREMIERE_TRANCHE = 500;

/**
 * Where the rest of a larger table is cut into ranges, all asked for at
 * once: ids are UUIDs, whose two leading hexadecimal digits spread them
 * evenly over 64 ranges. Other ids fall in some range all the same (the last
 * one is open), only less evenly.
 */
const BORNES_PLAGES = Array.from({ length: 63 }, (_, i) => ((i + 1) * 4).toString(16).padStart(2, '0'));

/**
 * The whole table from the database, in key order, in one read transaction
 * (a consistent snapshot). Measured with 20 000 sales (see the benchmarks):
 * WebKit answers a cursor one record per round trip and one large getAll
 * slowly, but answers many range requests sent together nearly in parallel;
 * Chromium decodes each answer in a task of its own, so ranges of a few
 * hundred records never block the page for long. Both read the table about
 * as fast this way as in their own best way.
 */
export async function lireTableEntiere(ctx: Contexte, table: string, premiere = PREMIERE_TRANCHE): Promise<EnregistrementModule[]> {
  verifierTable(table);
  const store = tableModule(ctx.db, table);
  return ctx.db.transaction('r', store, async () => {
    const debut = await store.limit(premiere).toArray();
    const derniere = debut[debut.length - 1];
    if (debut.length < premiere || derniere === undefined) return debut;
    // Ranges above the first slice: (last key read, b1), [b1, b2) … [bn, end).
    const bornes = BORNES_PLAGES.filter((b) => cmp(b, derniere.id) > 0);
    const parties = await Promise.all(
      [derniere.id, ...bornes].map((bas, i, toutes) => {
        const haut = toutes[i + 1];
        const cles = store.where(':id');
        if (haut === undefined) return (i === 0 ? cles.above(bas) : cles.aboveOrEqual(bas)).toArray();
        return cles.between(bas, haut, i !== 0, false).toArray();
      }),
    );
    return debut.concat(...parties);
  });
}

/**
 * A whole module table, as the screens read it: the copy kept in memory when
 * the table has not changed since it was read, else a new read. The records
 * are shared between callers and must not be changed.
 */
export async function lireTable(ctx: Contexte, table: string): Promise<readonly EnregistrementModule[]> {
  verifierTable(table);
  const enMemoire = tableEnMemoire(ctx, table);
  // Writes made outside the record store (with the bare database API) move
  // no generation: a copy whose count no longer matches is read again.
  if (enMemoire !== undefined && (await tableModule(ctx.db, table).count()) === enMemoire.length) return enMemoire;
  const generation = generations.get(`${ctx.db.name}/${table}`) ?? 0;
  // A read of the same table state already under way (the read-ahead, another screen) is shared, not doubled.
  const enCours = lecturesEnCours(ctx.db).get(table);
  if (enCours !== undefined && enCours.generation === generation) return enCours.lecture;
  const lecture = lireTableEntiere(ctx, table);
  const entree = { generation, lecture };
  lecturesEnCours(ctx.db).set(table, entree);
  try {
    const enregistrements = await lecture;
    copiesDe(ctx.db).set(table, { generation, enregistrements });
    return enregistrements;
  } finally {
    if (lecturesEnCours(ctx.db).get(table) === entree) lecturesEnCours(ctx.db).delete(table);
  }
}

const enCoursParBase = new WeakMap<BaseKestor, Map<string, { generation: number; lecture: Promise<EnregistrementModule[]> }>>();

function lecturesEnCours(db: BaseKestor): Map<string, { generation: number; lecture: Promise<EnregistrementModule[]> }> {
  let parTable = enCoursParBase.get(db);
  if (parTable === undefined) {
    parTable = new Map();
    enCoursParBase.set(db, parTable);
  }
  return parTable;
}

/**
 * The copy in memory when the table has not changed since it was read, at
 * once: a screen that finds it draws its list in its first render.
 */
export function tableEnMemoire(ctx: Contexte, table: string): readonly EnregistrementModule[] | undefined {
  // An unknown table has no copy; reading it is what reports the error.
  if (!TABLES_MODULES.includes(table)) return undefined;
  const copie = copiesDe(ctx.db).get(table);
  const generation = generations.get(`${ctx.db.name}/${table}`) ?? 0;
  return copie !== undefined && copie.generation === generation ? copie.enregistrements : undefined;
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
