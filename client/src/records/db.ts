/**
 * The client database: one IndexedDB database holding every business datum of
 * the owner's device. Store names, keys and indexes are stored on users'
 * devices and must never change.
 */
import { Dexie, type DexieOptions, type Table } from 'dexie';
import { IDENTITE, MODULES, TABLES_MODULES, type DefinitionModule, type EnregistrementModule } from './catalogue';

/** "kestor_" + the package identifier with every non-alphanumeric character as "_". */
export const NOM_BASE = `kestor_${IDENTITE.identifiantPaquet.replace(/[^A-Za-z0-9]/g, '_')}`;

/** Setting or internal value, stored under its key. */
export interface LigneCleValeur {
  cle: string;
  valeur: unknown;
}

/** Accounts and training progress are shaped by their own screens; here only the key matters. */
export type LigneIdentifiee = { id: string } & Record<string, unknown>;

export interface EntreeJournal {
  id: string;
  horodatage: string;
  utilisateur: string;
  action: string;
  cible: string;
  details: string;
  hash_precedent: string;
  hash_courant: string;
}

export type BaseKestor = Dexie & {
  comptes: Table<LigneIdentifiee, string>;
  parametres: Table<LigneCleValeur, string>;
  journal: Table<EntreeJournal, string>;
  meta: Table<LigneCleValeur, string>;
  formation: Table<LigneIdentifiee, string>;
};

/**
 * Indexes of a module store. Booleans are not valid index keys, so the
 * `est_*` indexes stay empty; they are declared because the schema is shared
 * with every device already in use.
 */
export function indexesModule(module: DefinitionModule): string[] {
  const noms = ['cree_le', 'est_exemple', 'est_formation', ...module.colonnes.slice(0, 4)];
  return [...new Set(noms)].filter((nom) => nom !== '' && nom !== 'id');
}

/** Dexie schema: primary key first (always the record's own field), then the indexes. */
export function schema(): Record<string, string> {
  const stores: Record<string, string> = {
    comptes: 'id, identifiant, role, actif',
    parametres: 'cle',
    journal: 'id, horodatage, action, cible',
    meta: 'cle',
    formation: 'id, apprenant_id, module_id, etat',
  };
  for (const module of MODULES) stores[module.table] = ['id', ...indexesModule(module)].join(', ');
  return stores;
}

/**
 * Declares the database without opening it. Tests pass their own
 * `indexedDB` and `IDBKeyRange` (a fresh in-memory factory each).
 */
export function creerBase(options: DexieOptions & { nom?: string } = {}): BaseKestor {
  const { nom = NOM_BASE, ...dexie } = options;
  const db = new Dexie(nom, dexie) as BaseKestor;
  // Dexie multiplies its version by 10; 0.1 keeps the IndexedDB version at 1.
  db.version(0.1).stores(schema());
  return db;
}

/** Opens the database, creating its stores on first use. */
export async function ouvrirBase(options: DexieOptions & { nom?: string } = {}): Promise<BaseKestor> {
  const db = creerBase(options);
  await db.open();
  return db;
}

/** The store of a module table. */
export function tableModule(db: BaseKestor, table: string): Table<EnregistrementModule, string> {
  return db.table<EnregistrementModule, string>(table);
}

/** Refuses a name that is not one of the five module tables. */
export function verifierTable(table: string): void {
  if (!TABLES_MODULES.includes(table)) throw new Error(`Table de module inconnue : ${table}`);
}
