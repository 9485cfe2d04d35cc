/**
 * The record store: every write to a module table goes through here, so that
 * a record, its tombstone clean-up and its journal entry are written together
 * or not at all. Operations fail with the database's error.
 *
 * Nothing but IndexedDB requests is awaited inside a transaction: anything
 * else (Web Crypto, timers) lets IndexedDB commit the transaction early. The
 * operations may therefore also run inside a caller's wider transaction.
 */
import {
  avecCalcules,
  codesDe,
  exempleACodeLibre,
  MODULES,
  TABLES_MODULES,
  type EnregistrementModule,
  type ValeursModule,
} from './catalogue';
import { texteInstant, type Contexte } from './contexte';
import { tableModule, verifierTable } from './db';
import { estFormation, majIdsFormation, sans } from './idsFormation';
import { ecrireEntreeJournal, ajouterEntreeJournal } from './journal';

/** Meta key of the tombstone list. */
export const CLE_TOMBSTONES = 'tombstones_sync';

/** Most tombstones kept; the oldest go first. */
export const MAX_TOMBSTONES = 2000;

/** Parameter key of the organisation profile. */
export const CLE_STRUCTURE = 'structure';

export interface Tombstone {
  table: string;
  id: string;
  deleted_at: string;
  deleted_by: string;
}

/** A record as given to a save: field values, with `id` and `op_uuid` optional. */
export type EnregistrementPartiel = ValeursModule & { id?: string; op_uuid?: string };

export interface ResultatRestauration {
  tables: number;
  lignes: number;
  /** The `structure` object of the content, when it held one. */
  structure?: Record<string, unknown>;
}

/** A given `id` or `op_uuid`: absent or empty means "make a new one". */
function identifiantDonne(valeur: unknown, champ: string): string | undefined {
  if (valeur === undefined || valeur === null || valeur === '') return undefined;
  if (typeof valeur !== 'string') throw new Error(`Champ ${champ} invalide : texte attendu.`);
  return valeur;
}

function cleTombstone(t: Pick<Tombstone, 'table' | 'id'>): string {
  return `${t.table}|${t.id}`;
}

function listeTombstones(valeur: unknown): Tombstone[] {
  return Array.isArray(valeur) ? (valeur as Tombstone[]) : [];
}

/** Sets each tombstone by its (table, id) key: a known key keeps its place, a new one goes last; keeps the newest 2000. */
function fusion(existants: readonly Tombstone[], nouveaux: readonly Tombstone[]): Tombstone[] {
  const carte = new Map<string, Tombstone>();
  for (const t of existants) carte.set(cleTombstone(t), t);
  for (const t of nouveaux) carte.set(cleTombstone(t), t);
  return [...carte.values()].slice(-MAX_TOMBSTONES);
}

async function lireListeTombstones(ctx: Contexte): Promise<Tombstone[]> {
  return listeTombstones((await ctx.db.meta.get(CLE_TOMBSTONES))?.valeur);
}

async function ecrireListeTombstones(ctx: Contexte, liste: Tombstone[]): Promise<void> {
  await ctx.db.meta.put({ cle: CLE_TOMBSTONES, valeur: liste });
}

/**
 * Saves a record: a new version, or nothing at all when its `op_uuid` was
 * already applied (a replayed LAN mutation). Fields absent from `donnees` keep
 * their stored values. Training saves leave tombstones and journal alone.
 */
export async function sauverEnregistrement(
  ctx: Contexte,
  table: string,
  donnees: EnregistrementPartiel,
  utilisateur: string,
  formation = false,
): Promise<EnregistrementModule> {
  verifierTable(table);
  const instant = texteInstant(ctx.maintenant());
  const id = identifiantDonne(donnees.id, 'id') ?? ctx.uuid();
  const operation = identifiantDonne(donnees.op_uuid, 'op_uuid') ?? ctx.uuid();
  const store = tableModule(ctx.db, table);

  return ctx.db.transaction('rw', [store, ctx.db.journal, ctx.db.meta], async () => {
    const existant = await store.get(id);
    if (existant !== undefined && existant.op_uuid === operation) return existant;

    const version =
      existant !== undefined && Number.isInteger(existant.version_enregistrement) ? existant.version_enregistrement : 0;
    const fusionne: ValeursModule = { ...existant, ...donnees };
    const enregistrement: EnregistrementModule = {
      ...fusionne,
      id,
      op_uuid: operation,
      version_enregistrement: version + 1,
      cree_le: existant?.cree_le ?? instant,
      modifie_le: instant,
      // Both flags are always stored: only a stored `true` marks an example.
      est_exemple: typeof fusionne.est_exemple === 'boolean' ? fusionne.est_exemple : false,
      est_formation: formation,
    };
    await store.put(enregistrement);
    // The stored record tells whether the id was already listed.
    if (formation !== estFormation(existant)) {
      await majIdsFormation(ctx, table, formation ? (ids) => [...ids, id] : sans([id]));
    }

    if (!formation) {
      const tombstones = await lireListeTombstones(ctx);
      const restants = tombstones.filter((t) => t.table !== table || t.id !== id);
      if (restants.length !== tombstones.length) await ecrireListeTombstones(ctx, restants);
      await ecrireEntreeJournal(
        ctx,
        utilisateur,
        existant === undefined ? 'CREATION' : 'MODIFICATION',
        `${table}:${id}`,
        `version=${enregistrement.version_enregistrement}`,
      );
    }
    return enregistrement;
  });
}

/** Deletes records and leaves one tombstone per id; returns the number of ids given. */
export async function supprimerEnregistrements(
  ctx: Contexte,
  table: string,
  ids: readonly string[],
  utilisateur: string,
): Promise<number> {
  verifierTable(table);
  if (ids.length === 0) return 0;
  const instant = texteInstant(ctx.maintenant());
  const store = tableModule(ctx.db, table);

  await ctx.db.transaction('rw', [store, ctx.db.journal, ctx.db.meta], async () => {
    await store.bulkDelete([...ids]);
    await majIdsFormation(ctx, table, sans(ids));
    const nouveaux = ids.map((id) => ({ table, id, deleted_at: instant, deleted_by: utilisateur }));
    await ecrireListeTombstones(ctx, fusion(await lireListeTombstones(ctx), nouveaux));
    await ecrireEntreeJournal(ctx, utilisateur, 'SUPPRESSION_GROUPEE', table, `nb=${ids.length}`);
  });
  return ids.length;
}

/** The stored tombstone list; empty when absent or not a list. */
export function lireTombstones(ctx: Contexte): Promise<Tombstone[]> {
  return lireListeTombstones(ctx);
}

/** Merges tombstones received from elsewhere into the stored list and returns it. */
export function fusionnerTombstones(ctx: Contexte, tombstones: readonly Tombstone[]): Promise<Tombstone[]> {
  return ctx.db.transaction('rw', ctx.db.meta, async () => {
    const liste = fusion(await lireListeTombstones(ctx), tombstones);
    await ecrireListeTombstones(ctx, liste);
    return liste;
  });
}

/** A received deletion that was not applied: the local record changed after it. */
export interface TombstoneEcartee {
  tombstone: Tombstone;
  local: EnregistrementModule;
}

export interface BilanTombstones {
  supprimes: number;
  ecartees: TombstoneEcartee[];
}

function instantMs(valeur: unknown): number {
  return typeof valeur === 'string' ? Date.parse(valeur) : Number.NaN;
}

/**
 * Whether a record was modified after a deletion made elsewhere, so that
 * applying the deletion would discard an edit the other side never saw. A
 * record without a readable `modifie_le` has nothing to weigh against the
 * deletion; a deletion without a readable time cannot prove it came last.
 */
export function modifieApres(enregistrement: Readonly<Record<string, unknown>>, deletedAt: unknown): boolean {
  const modifie = instantMs(enregistrement.modifie_le);
  if (Number.isNaN(modifie)) return false;
  const supprime = instantMs(deletedAt);
  return Number.isNaN(supprime) || modifie > supprime;
}

/** "table|id", the key of a record across tables. */
export function cleFiche(table: string, id: string): string {
  return cleTombstone({ table, id });
}

/**
 * Removes the tombstones of records that exist again (added or replaced by a
 * merge), inside the caller's transaction: left in place, they would name a
 * live record as deleted in this device's next package.
 */
export async function retirerTombstones(ctx: Contexte, cles: ReadonlySet<string>): Promise<void> {
  if (cles.size === 0) return;
  const tombstones = await lireListeTombstones(ctx);
  const restants = tombstones.filter((t) => !cles.has(cleTombstone(t)));
  if (restants.length !== tombstones.length) await ecrireListeTombstones(ctx, restants);
}

/**
 * Applies received tombstones. A local record is deleted only when it was not
 * modified after the deletion; otherwise it stays and the tombstone is
 * returned among `ecartees` (the user settles it), without joining the local
 * list. Tombstones of records in `portees` (the records the same package
 * carries, live on the sending device) are left out altogether. Every other
 * tombstone joins the local list, unknown tables included. One transaction:
 * records are never deleted without their tombstones being kept, which would
 * let them return on the next synchronisation.
 */
export async function appliquerTombstones(
  ctx: Contexte,
  tombstones: readonly Tombstone[],
  utilisateur: string,
  portees: ReadonlySet<string> = new Set(),
): Promise<BilanTombstones> {
  if (tombstones.length === 0) return { supprimes: 0, ecartees: [] };
  const stores = TABLES_MODULES.map((table) => tableModule(ctx.db, table));
  return ctx.db.transaction('rw', [...stores, ctx.db.meta, ctx.db.journal], async () => {
    let supprimes = 0;
    const ecartees: TombstoneEcartee[] = [];
    const gardees: Tombstone[] = [];
    const formation = new Map<string, string[]>();
    for (const t of tombstones) {
      if (portees.has(cleTombstone(t))) continue;
      if (!TABLES_MODULES.includes(t.table) || typeof t.id !== 'string' || t.id === '') {
        gardees.push(t);
        continue;
      }
      const store = tableModule(ctx.db, t.table);
      const existant = await store.get(t.id);
      if (existant !== undefined && modifieApres(existant, t.deleted_at)) {
        ecartees.push({ tombstone: t, local: existant });
        continue;
      }
      gardees.push(t);
      if (existant === undefined) continue;
      await store.delete(t.id);
      if (estFormation(existant)) formation.set(t.table, [...(formation.get(t.table) ?? []), t.id]);
      supprimes += 1;
    }
    for (const [table, ids] of formation) await majIdsFormation(ctx, table, sans(ids));
    if (gardees.length > 0) await ecrireListeTombstones(ctx, fusion(await lireListeTombstones(ctx), gardees));
    if (supprimes > 0) await ecrireEntreeJournal(ctx, utilisateur, 'SYNC_TOMBSTONES', 'sync_locale', `nb=${supprimes}`);
    return { supprimes, ecartees };
  });
}

/** Id of the k-th example (1-based) of a module: "ex-module3-2". */
export function idExemple(moduleId: string, k: number): string {
  return `ex-${moduleId}-${k}`;
}

/**
 * Writes the examples not yet present, one by one (a failure part-way keeps
 * those already written), then journals how many were created.
 */
export async function chargerExemples(ctx: Contexte, utilisateur: string): Promise<number> {
  const instant = texteInstant(ctx.maintenant());
  let crees = 0;
  for (const module of MODULES) {
    const store = tableModule(ctx.db, module.table);
    // An example never takes a code that a record of the module already holds.
    const pris = codesDe(module, await store.toArray());
    for (const [index, exemple] of module.exemples.entries()) {
      const id = idExemple(module.id, index + 1);
      const ecrit = await ctx.db.transaction('rw', store, async () => {
        if ((await store.get(id)) !== undefined) return false;
        await store.put({
          ...avecCalcules(module, exempleACodeLibre(module, exemple, pris, new Date(ctx.maintenant()))),
          id,
          op_uuid: `op-${id}`,
          version_enregistrement: 1,
          cree_le: instant,
          modifie_le: instant,
          est_exemple: true,
          est_formation: false,
        });
        return true;
      });
      if (ecrit) crees += 1;
    }
  }
  await ajouterEntreeJournal(ctx, utilisateur, 'GENERATION_EXEMPLES', 'tous_modules', `nb=${crees}`);
  return crees;
}

/**
 * Deletes the examples still flagged as such (no tombstones) and journals the
 * count. A record counts only when it holds an example's own id as well as
 * the flag: the flag alone can come with a package or an older pulled change,
 * and a real record must never go with the examples.
 */
export async function effacerExemples(ctx: Contexte, utilisateur: string): Promise<number> {
  let supprimes = 0;
  for (const module of MODULES) {
    const store = tableModule(ctx.db, module.table);
    const candidats = module.exemples.map((_, index) => idExemple(module.id, index + 1));
    const lignes: readonly (Record<string, unknown> | undefined)[] = await store.bulkGet(candidats);
    // Only a stored `true` counts, whatever else a backup may hold.
    const ids = candidats.filter((_, i) => lignes[i]?.est_exemple === true);
    if (ids.length === 0) continue;
    await store.bulkDelete(ids);
    supprimes += ids.length;
  }
  await ajouterEntreeJournal(ctx, utilisateur, 'EFFACEMENT_EXEMPLES', 'tous_modules', `nb=${supprimes}`);
  return supprimes;
}

function estObjet(valeur: unknown): valeur is Record<string, unknown> {
  return typeof valeur === 'object' && valeur !== null && !Array.isArray(valeur);
}

/**
 * Restores module tables from a backup's content: each table present as an
 * array is emptied and refilled with its rows as they are; the profile is
 * stored when present. One transaction over the five module stores,
 * `parametres`, `journal` and `meta` (the training-id lists follow the
 * rows), so a failure leaves the database as it was.
 * Accounts, training progress, the journal's past and the tombstones are kept.
 */
export async function remplacerTablesModules(
  ctx: Contexte,
  contenu: Record<string, unknown>,
  utilisateur: string,
): Promise<ResultatRestauration> {
  if (!estObjet(contenu)) throw new Error('Contenu de sauvegarde invalide : objet attendu.');
  const stores = TABLES_MODULES.map((table) => tableModule(ctx.db, table));
  return ctx.db.transaction('rw', [...stores, ctx.db.parametres, ctx.db.journal, ctx.db.meta], async () => {
    let tables = 0;
    let lignes = 0;
    for (const table of TABLES_MODULES) {
      const rangees: unknown = contenu[table];
      if (!Array.isArray(rangees)) continue;
      const store = tableModule(ctx.db, table);
      await store.clear();
      await store.bulkPut(rangees as EnregistrementModule[]);
      // The table now holds exactly the rows given: so does its list.
      await majIdsFormation(ctx, table, () => (rangees as EnregistrementModule[]).filter(estFormation).map((e) => e.id));
      tables += 1;
      lignes += rangees.length;
    }
    const structure = contenu[CLE_STRUCTURE];
    if (estObjet(structure)) await ctx.db.parametres.put({ cle: CLE_STRUCTURE, valeur: structure });
    await ecrireEntreeJournal(ctx, utilisateur, 'RESTAURATION_SAUVEGARDE', 'base_locale', `tables=${tables};lignes=${lignes}`);
    return estObjet(structure) ? { tables, lignes, structure } : { tables, lignes };
  });
}

// The screens' whole-table read, kept in memory while its table is unchanged.
export { lireTable } from './lecture';
