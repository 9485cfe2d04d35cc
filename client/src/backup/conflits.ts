/**
 * Records changed on two devices to the same version, or edited here after
 * another device deleted them: finding them while a package is merged or a
 * collaborator's change is applied, showing their differences, and settling
 * each one, journaled, in one transaction.
 */
import { moduleParTable, type EnregistrementModule } from '../records/catalogue';
import { texteInstant, type Contexte } from '../records/contexte';
import { dateEtHeure } from '../records/dates';
import { tableModule, verifierTable } from '../records/db';
import { estFormation, majIdsFormation, sans } from '../records/idsFormation';
import { ecrireEntreeJournal } from '../records/journal';
import { CLE_TOMBSTONES, fusionnerTombstones, lireTombstones, type Tombstone } from '../records/store';

export type SourceConflit = 'paquet' | 'wifi';

/** A deletion made elsewhere, with who made it as the dialog names him. */
export interface SuppressionDistante extends Tombstone {
  /** The account's name when this device knows it, else `deleted_by`. */
  auteur: string;
}

export interface ConflitSync {
  table: string;
  id: string;
  /** This device's version. */
  local: EnregistrementModule;
  /**
   * The other side's: the package's record, or the owner's record sent back
   * with HTTP 409. For a deletion it repeats `local`: the other side has no
   * record left.
   */
  distant: EnregistrementModule;
  source: SourceConflit;
  /** Present when the other side deleted the record that was edited here afterwards. */
  suppression?: SuppressionDistante;
}

/** The conflict of a deletion made elsewhere against a later local edit. */
export function conflitSuppression(
  tombstone: Tombstone,
  local: EnregistrementModule,
  source: SourceConflit,
  noms: ReadonlyMap<string, string>,
): ConflitSync {
  // A package's tombstone is checked for its table and id only.
  const par: unknown = tombstone.deleted_by;
  const identifiant = typeof par === 'string' ? par : '';
  const auteur = noms.get(identifiant.toLowerCase()) ?? (identifiant === '' ? 'inconnu' : identifiant);
  return {
    table: tombstone.table,
    id: tombstone.id,
    local,
    distant: local,
    source,
    suppression: { table: tombstone.table, id: tombstone.id, deleted_at: tombstone.deleted_at, deleted_by: tombstone.deleted_by, auteur },
  };
}

/**
 * Names of this device's accounts, keyed by identifier and by id (lower
 * case): tombstones name who deleted by identifier.
 */
export async function nomsComptes(ctx: Contexte): Promise<Map<string, string>> {
  const noms = new Map<string, string>();
  for (const c of await ctx.db.comptes.toArray()) {
    const nom = [c.nom_complet, c.nom_affiche, c.identifiant].find((v): v is string => typeof v === 'string' && v.trim() !== '');
    if (nom === undefined) continue;
    if (typeof c.identifiant === 'string') noms.set(c.identifiant.toLowerCase(), nom.trim());
    noms.set(c.id.toLowerCase(), nom.trim());
  }
  return noms;
}

/** "supprimée sur l'autre appareil le JJ/MM/AAAA à HH:MM, par {auteur}" in local time. */
export function texteSuppression(s: SuppressionDistante): string {
  const d = new Date(typeof s.deleted_at === 'string' ? s.deleted_at : Number.NaN);
  const quand = Number.isNaN(d.getTime())
    ? 'à une date inconnue'
    : `le ${dateEtHeure(d)}`;
  return `supprimée sur l'autre appareil ${quand}, par ${s.auteur}`;
}

export type ChoixConflit = 'local' | 'distant';

/** Members that the comparison leaves out. */
export const MEMBRES_SYSTEME: readonly string[] = [
  'id',
  'op_uuid',
  'cree_le',
  'modifie_le',
  'version_enregistrement',
  'est_exemple',
  'est_formation',
];

/** Members that differ between two copies of one write. */
const MEMBRES_DE_COPIE = new Set(['modifie_le', 'op_uuid']);

/** A record's version; 1 when it has none that makes sense. */
export function versionDe(e: Readonly<Record<string, unknown>> | undefined): number {
  const v = e?.version_enregistrement;
  return typeof v === 'number' && Number.isInteger(v) && v >= 1 ? v : 1;
}

/** Deep equality of JSON values. */
function egal(a: unknown, b: unknown): boolean {
  if (a === b) return true;
  if (typeof a !== 'object' || typeof b !== 'object' || a === null || b === null) return false;
  if (Array.isArray(a) || Array.isArray(b)) {
    return Array.isArray(a) && Array.isArray(b) && a.length === b.length && a.every((v, i) => egal(v, b[i]));
  }
  const ra = a as Record<string, unknown>;
  const rb = b as Record<string, unknown>;
  const cles = new Set([...Object.keys(ra), ...Object.keys(rb)]);
  for (const cle of cles) if (!egal(ra[cle], rb[cle])) return false;
  return true;
}

function memeContenu(a: Readonly<Record<string, unknown>>, b: Readonly<Record<string, unknown>>): boolean {
  const cles = new Set([...Object.keys(a), ...Object.keys(b)]);
  for (const cle of cles) {
    if (MEMBRES_DE_COPIE.has(cle)) continue;
    if (!(cle in a) || !(cle in b) || !egal(a[cle], b[cle])) return false;
  }
  return true;
}

export interface Fusion {
  ajoutes: EnregistrementModule[];
  remplaces: EnregistrementModule[];
  conflits: ConflitSync[];
}

/**
 * What a package's records do to a table: unknown ids are added, newer
 * versions replace, the same version with other content is a conflict, and
 * anything else (older, or the same write) is left alone.
 */
export function fusionnerTable(
  locaux: readonly EnregistrementModule[],
  entrants: readonly EnregistrementModule[],
  table: string,
): Fusion {
  const parId = new Map(locaux.map((e) => [e.id, e]));
  const fusion: Fusion = { ajoutes: [], remplaces: [], conflits: [] };
  for (const distant of entrants) {
    const local = parId.get(distant.id);
    if (local === undefined) fusion.ajoutes.push(distant);
    else if (versionDe(local) < versionDe(distant)) fusion.remplaces.push(distant);
    else if (versionDe(local) === versionDe(distant) && !memeContenu(local, distant)) {
      fusion.conflits.push({ table, id: distant.id, local, distant, source: 'paquet' });
    }
  }
  return fusion;
}

export interface LigneComparaison {
  cle: string;
  libelle: string;
  local: string;
  distant: string;
  differente: boolean;
}

function texteValeur(valeur: unknown): string {
  if (valeur === undefined || valeur === null || valeur === '') return '—';
  if (typeof valeur === 'string') return valeur;
  if (typeof valeur === 'number' || typeof valeur === 'boolean') return String(valeur);
  return JSON.stringify(valeur);
}

/** One row per member (the local record's order, then the distant's new ones), system members left out. */
export function lignesComparaison(conflit: ConflitSync): LigneComparaison[] {
  const module = moduleParTable(conflit.table);
  const cles = [...new Set([...Object.keys(conflit.local), ...Object.keys(conflit.distant)])].filter(
    (cle) => !MEMBRES_SYSTEME.includes(cle),
  );
  return cles.map((cle) => {
    const local = texteValeur(conflit.local[cle]);
    const distant = texteValeur(conflit.distant[cle]);
    return {
      cle,
      libelle: module?.champs.find((c) => c.cle === cle)?.libelle ?? cle,
      local,
      distant,
      differente: local !== distant,
    };
  });
}

export interface ResolutionLocale {
  /** The version stored; 0 when the deletion was accepted. */
  version: number;
  message: string;
}

/**
 * Keeps one side: its record with a version above both sides (and above
 * whatever the table holds now), a new operation id and the current time,
 * journalled in the same transaction. For a deletion, "distant" deletes the
 * record and keeps the deletion's tombstone; "local" writes the local record
 * as a new version, so the next exchange carries it back to the other side.
 */
export async function resoudreConflitLocalement(
  ctx: Contexte,
  conflit: ConflitSync,
  choix: ChoixConflit,
  utilisateur: string,
): Promise<ResolutionLocale> {
  verifierTable(conflit.table);
  const store = tableModule(ctx.db, conflit.table);
  const instant = texteInstant(ctx.maintenant());
  const operation = ctx.uuid();
  const suppression = conflit.suppression;
  if (suppression !== undefined && choix === 'distant') {
    await ctx.db.transaction('rw', [store, ctx.db.journal, ctx.db.meta], async () => {
      const actuel = await store.get(conflit.id);
      await store.delete(conflit.id);
      if (estFormation(actuel)) await majIdsFormation(ctx, conflit.table, sans([conflit.id]));
      const { table, id, deleted_at, deleted_by } = suppression;
      await fusionnerTombstones(ctx, [{ table, id, deleted_at, deleted_by }]);
      await ecrireEntreeJournal(ctx, utilisateur, 'CONFLIT_RESOLU_DISTANT', `${conflit.table}:${conflit.id}`, 'suppression');
    });
    return { version: 0, message: `Conflit résolu sur ${conflit.id.slice(0, 10)} (suppression acceptée).` };
  }
  const version = await ctx.db.transaction('rw', [store, ctx.db.journal, ctx.db.meta], async () => {
    const actuel = await store.get(conflit.id);
    const v = Math.max(versionDe(conflit.local), versionDe(conflit.distant), actuel === undefined ? 0 : versionDe(actuel)) + 1;
    const garde = choix === 'local' ? conflit.local : conflit.distant;
    const enregistrement: EnregistrementModule = {
      ...garde,
      id: conflit.id,
      version_enregistrement: v,
      op_uuid: operation,
      modifie_le: instant,
    };
    await store.put(enregistrement);
    if (estFormation(enregistrement) !== estFormation(actuel)) {
      await majIdsFormation(ctx, conflit.table, estFormation(enregistrement) ? (ids) => [...ids, conflit.id] : sans([conflit.id]));
    }
    // The record exists again: like a save, it loses any tombstone, which
    // would otherwise delete it on the next device that imports a package.
    const tombstones = await lireTombstones(ctx);
    const restants = tombstones.filter((t) => t.table !== conflit.table || t.id !== conflit.id);
    if (restants.length !== tombstones.length) await ctx.db.meta.put({ cle: CLE_TOMBSTONES, valeur: restants });
    await ecrireEntreeJournal(
      ctx,
      utilisateur,
      choix === 'local' ? 'CONFLIT_RESOLU_LOCAL' : 'CONFLIT_RESOLU_DISTANT',
      `${conflit.table}:${conflit.id}`,
      `version=${v}`,
    );
    return v;
  });
  const issue = choix === 'local' ? 'version locale conservée' : 'version distante appliquée';
  return { version, message: `Conflit résolu sur ${conflit.id.slice(0, 10)} (${issue}).` };
}
