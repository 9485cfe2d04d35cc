/**
 * Records changed on two devices to the same version: finding them while a
 * package is merged, showing their differences, and settling each one with a
 * version above both sides.
 */
import { moduleParTable, type EnregistrementModule } from '../records/catalogue';
import { texteInstant, type Contexte } from '../records/contexte';
import { tableModule, verifierTable } from '../records/db';
import { estFormation, majIdsFormation, sans } from '../records/idsFormation';
import { ecrireEntreeJournal } from '../records/journal';
import { CLE_TOMBSTONES, lireTombstones } from '../records/store';

export type SourceConflit = 'paquet' | 'wifi';

export interface ConflitSync {
  table: string;
  id: string;
  /** This device's version. */
  local: EnregistrementModule;
  /** The other side's: the package's record, or the owner's record sent back with HTTP 409. */
  distant: EnregistrementModule;
  source: SourceConflit;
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
  version: number;
  message: string;
}

/**
 * Keeps one side: its record with a version above both sides (and above
 * whatever the table holds now), a new operation id and the current time,
 * journalled in the same transaction.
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
