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
 *
 * The event also names the keys a write touched when it wrote a few records
 * (a save, a deletion): a stale copy is then brought up to date by reading
 * just those records, and keeps every other record object as it was. Bulk
 * writes, clears and ranges name no keys and mean a whole read.
 */
import { cmp, Dexie, type IndexableType, type IntervalTree } from 'dexie';
import { TABLES_MODULES, type EnregistrementModule } from './catalogue';
import type { Contexte } from './contexte';
import { tableModule, verifierTable, type BaseKestor } from './db';
import { noterOrigine } from './derivation';
import { CLE_IDS_FORMATION, construireIdsFormation, idsFormation, type IdsFormation } from './idsFormation';

/** Committed changes per "database name/table". */
const generations = new Map<string, number>();

// Parts are named "idb://{database}/{table}/{index}" (the empty index is the key).
Dexie.on('storagemutated', (parties) => {
  const tables = new Set<string>();
  const clesTouchees = new Map<string, IndexableType[] | null>();
  for (const [partie, arbre] of Object.entries(parties)) {
    if (!partie.startsWith('idb://')) continue;
    const fin = partie.lastIndexOf('/');
    const cle = partie.slice('idb://'.length, fin);
    tables.add(cle);
    // The part with the empty index name holds the primary keys written.
    if (fin === partie.length - 1) clesTouchees.set(cle, clesPonctuelles(arbre));
  }
  for (const cle of tables) {
    const generation = (generations.get(cle) ?? 0) + 1;
    generations.set(cle, generation);
    noterChangement(cle, generation, clesTouchees.get(cle) ?? null);
  }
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

/** Keys one committed change wrote, or null when it did not name them one by one. */
interface Changement {
  generation: number;
  cles: readonly IndexableType[] | null;
}

/** The last changes per "database name/table", oldest first. */
const changements = new Map<string, Changement[]>();
const CHANGEMENTS_GARDES = 32;
/** Above this many records to read again, one whole read is as quick. */
export const CLES_PAR_MISE_A_JOUR = 256;

function noterChangement(cle: string, generation: number, cles: readonly IndexableType[] | null): void {
  let liste = changements.get(cle);
  if (liste === undefined) {
    liste = [];
    changements.set(cle, liste);
  }
  liste.push({ generation, cles });
  if (liste.length > CHANGEMENTS_GARDES) liste.shift();
}

/** The keys of a range set made only of single keys, or null (a range, or too many). */
function clesPonctuelles(arbre: IntervalTree | undefined): IndexableType[] | null {
  const cles: IndexableType[] = [];
  const pile: (IntervalTree | null | undefined)[] = [arbre];
  while (pile.length > 0) {
    const noeud = pile.pop();
    if (noeud === null || noeud === undefined || !('from' in noeud)) continue;
    if (cmp(noeud.from, noeud.to) !== 0 || cles.length === CLES_PAR_MISE_A_JOUR) return null;
    cles.push(noeud.from);
    pile.push(noeud.l, noeud.r);
  }
  return cles;
}

/**
 * Every key written between two generations of a table, or null when one of
 * those changes named no keys, is no longer kept, or the keys are too many.
 */
function clesEntre(cle: string, depuis: number, jusqua: number): IndexableType[] | null {
  const liste = changements.get(cle) ?? [];
  const premier = liste.findIndex((c) => c.generation === depuis + 1);
  if (premier === -1) return null;
  const cles = new Set<IndexableType>();
  for (const c of liste.slice(premier)) {
    if (c.generation > jusqua) break;
    if (c.cles === null) return null;
    for (const k of c.cles) cles.add(k);
  }
  return cles.size > CLES_PAR_MISE_A_JOUR ? null : [...cles];
}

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
  const enMemoire = tableEnMemoire(ctx, table) ?? (await mettreAJourCopie(ctx, table));
  // Writes made outside the record store (with the bare database API) move
  // no generation: a copy whose count no longer matches is read again.
  if (enMemoire !== undefined && (await tableModule(ctx.db, table).count()) === enMemoire.length) return enMemoire;
  return lireEtGarder(ctx, table, () => lireTableEntiere(ctx, table));
}

/**
 * A stale copy brought up to date by reading again only the records written
 * since it was read, when those changes named their keys; else undefined.
 */
async function mettreAJourCopie(ctx: Contexte, table: string): Promise<readonly EnregistrementModule[] | undefined> {
  const copie = copiesDe(ctx.db).get(table);
  if (copie === undefined) return undefined;
  const cle = `${ctx.db.name}/${table}`;
  const cles = clesEntre(cle, copie.generation, generations.get(cle) ?? 0);
  if (cles === null) return undefined;
  const store = tableModule(ctx.db, table);
  // Keys the store itself reported: the table's own key type.
  const lus = () => store.bulkGet(cles as string[]);
  return lireEtGarder(ctx, table, async () => {
    const liste = fusionner(copie.enregistrements, cles, await lus());
    // The screens' sorted lists follow from the old copy's.
    noterOrigine(liste, copie.enregistrements, new Set(cles));
    return liste;
  });
}

/**
 * The records of `base` with those of `cles` replaced by what the database
 * holds now (`lus`, in the same order; undefined for a deleted record), in
 * key order. Untouched records stay the same objects.
 */
function fusionner(
  base: readonly EnregistrementModule[],
  cles: readonly IndexableType[],
  lus: readonly (EnregistrementModule | undefined)[],
): EnregistrementModule[] {
  const nouveaux = new Map<IndexableType, EnregistrementModule | undefined>(cles.map((k, i) => [k, lus[i]]));
  const gardes: EnregistrementModule[] = [];
  for (const e of base) {
    if (!nouveaux.has(e.id)) {
      gardes.push(e);
      continue;
    }
    const lu = nouveaux.get(e.id);
    nouveaux.delete(e.id);
    if (lu !== undefined) gardes.push(lu);
  }
  // What is left was not in the copy: records added since, merged in key order.
  const ajoutes = [...nouveaux.values()].filter((e) => e !== undefined).sort((a, b) => cmp(a.id, b.id));
  if (ajoutes.length === 0) return gardes;
  const resultat: EnregistrementModule[] = [];
  let i = 0;
  for (const e of gardes) {
    while (i < ajoutes.length && cmp((ajoutes[i] as EnregistrementModule).id, e.id) < 0) resultat.push(ajoutes[i++] as EnregistrementModule);
    resultat.push(e);
  }
  return resultat.concat(ajoutes.slice(i));
}

/**
 * Runs a read of the table and keeps its result as the copy of the
 * generation it started at. A read of the same table state already under
 * way (the read-ahead, another screen) is shared, not doubled.
 */
async function lireEtGarder(
  ctx: Contexte,
  table: string,
  lire: () => Promise<EnregistrementModule[]>,
): Promise<readonly EnregistrementModule[]> {
  const generation = generations.get(`${ctx.db.name}/${table}`) ?? 0;
  const enCours = lecturesEnCours(ctx.db).get(table);
  if (enCours !== undefined && enCours.generation === generation) return enCours.lecture;
  const lecture = lire();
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
