/**
 * The offline draft queue: changes the owner's server could not receive,
 * kept in localStorage (oldest first) until a replay delivers them.
 *
 * Stored format: the mutation as sent ({op_uuid, type, table, record, id,
 * base_version, cree_le}) plus `compte_id`, the account that made it (a
 * shared phone never replays one account's drafts under another's token),
 * and, once a replay met a version conflict, `conflit_distant`: the owner's
 * record. Such a draft is kept (the conflict dialog is rebuilt from it after
 * a reload) but never resent.
 */
import type { ConflitSync } from '../../backup/conflits';
import type { EnregistrementModule } from '../../records/catalogue';
import type { Json, Mutation, ReponseEnvoi } from './client';

export const CLE_FILE = 'kestor-wifi-offline-queue';

export interface Brouillon extends Mutation {
  compte_id: string;
  conflit_distant?: Json;
}

export type Tables = Record<string, EnregistrementModule[]>;

function estBrouillon(v: unknown): v is Brouillon {
  if (typeof v !== 'object' || v === null) return false;
  const b = v as Record<string, unknown>;
  return (
    typeof b.op_uuid === 'string' &&
    (b.type === 'upsert' || b.type === 'delete') &&
    typeof b.table === 'string' &&
    typeof b.compte_id === 'string'
  );
}

function stockageLocal(): Storage | null {
  try {
    return globalThis.localStorage;
  } catch {
    return null;
  }
}

/** The stored queue; missing, unreadable or foreign entries give nothing. */
export function lireFile(stockage: Storage | null = stockageLocal()): Brouillon[] {
  try {
    const brut = stockage?.getItem(CLE_FILE);
    if (brut === null || brut === undefined) return [];
    const lu: unknown = JSON.parse(brut);
    return Array.isArray(lu) ? lu.filter(estBrouillon) : [];
  } catch {
    return [];
  }
}

/** Writes the queue; false when the browser refused (full or forbidden storage). */
export function ecrireFile(file: readonly Brouillon[], stockage: Storage | null = stockageLocal()): boolean {
  try {
    if (stockage === null) return false;
    stockage.setItem(CLE_FILE, JSON.stringify(file));
    return true;
  } catch {
    return false;
  }
}

/** A draft replaces any draft with the same `op_uuid`, then goes last. */
export function ajouterBrouillon(file: readonly Brouillon[], brouillon: Brouillon): Brouillon[] {
  return [...file.filter((b) => b.op_uuid !== brouillon.op_uuid), brouillon];
}

/** Drafts still to send for this account (conflicted ones wait for the dialog). */
export function aEnvoyer(file: readonly Brouillon[], compteId: string): Brouillon[] {
  return file.filter((b) => b.compte_id === compteId && b.conflit_distant === undefined);
}

/** Applies one change to tables in place: upsert replaces by id or goes first, delete removes. */
export function appliquerMutation(tables: Tables, m: Mutation): void {
  const liste = tables[m.table] ?? [];
  if (m.type === 'upsert' && m.record !== undefined) {
    const record = m.record as EnregistrementModule;
    const i = liste.findIndex((e) => e.id === record.id);
    tables[m.table] = i >= 0 ? liste.map((e, j) => (j === i ? record : e)) : [record, ...liste];
  } else if (m.type === 'delete' && typeof m.id === 'string') {
    tables[m.table] = liste.filter((e) => e.id !== m.id);
  }
}

/** A copy of the snapshot's module tables with the account's pending drafts laid over them. */
export function tablesAvecBrouillons(
  snapshot: Readonly<Record<string, unknown>>,
  nomsTables: readonly string[],
  file: readonly Brouillon[],
  compteId: string,
): Tables {
  const tables: Tables = {};
  for (const nom of nomsTables) {
    const lignes = snapshot[nom];
    tables[nom] = Array.isArray(lignes) ? [...(lignes as EnregistrementModule[])] : [];
  }
  for (const b of aEnvoyer(file, compteId)) appliquerMutation(tables, b);
  return tables;
}

/** The conflict item of a draft that met a conflict at replay. */
export function conflitDe(b: Brouillon): ConflitSync | null {
  if (b.conflit_distant === undefined || b.record === undefined) return null;
  return {
    id: typeof b.record.id === 'string' ? b.record.id : '',
    table: b.table,
    local: b.record as EnregistrementModule,
    distant: b.conflit_distant as EnregistrementModule,
    source: 'wifi',
  };
}

export function conflitsStockes(file: readonly Brouillon[], compteId: string): ConflitSync[] {
  return file.filter((b) => b.compte_id === compteId).flatMap((b) => conflitDe(b) ?? []);
}

/** Removes every draft of this account about one record (the dialog settled it). */
export function retirerFiche(file: readonly Brouillon[], compteId: string, table: string, id: string): Brouillon[] {
  return file.filter(
    (b) => !(b.compte_id === compteId && b.table === table && (b.record?.id === id || (b.type === 'delete' && b.id === id))),
  );
}

export interface Refus {
  brouillon: Brouillon;
  message: string;
}

export interface ResultatRejeu {
  /** The queue to store. */
  file: Brouillon[];
  /** Conflicts met now, for the dialog. */
  conflits: ConflitSync[];
  refus: Refus[];
  /** The server refused the session: sign out with this message. */
  revoque: string | null;
  /** The network failed: the rest stays queued. */
  horsLigne: boolean;
  /** At least one draft reached the server. */
  envoye: boolean;
}

/** The draft as it travels: the local bookkeeping stays on the phone. */
export function mutationDe(b: Brouillon): Mutation {
  const m: Mutation = { op_uuid: b.op_uuid, type: b.type, table: b.table, cree_le: b.cree_le };
  if (b.record !== undefined) m.record = b.record;
  if (b.id !== undefined) m.id = b.id;
  if (b.base_version !== undefined) m.base_version = b.base_version;
  return m;
}

const REFUS_PAR_DEFAUT = "Action refusée par l'appareil maître.";

/**
 * Sends this account's drafts in order. A revoked session or the network
 * stops the replay and keeps the rest; a conflict keeps the draft marked;
 * anything else the server answered ends the draft.
 */
export async function rejouerFile(
  file: readonly Brouillon[],
  compteId: string,
  envoyer: (m: Mutation) => Promise<ReponseEnvoi>,
): Promise<ResultatRejeu> {
  const resultat: ResultatRejeu = { file: [...file], conflits: [], refus: [], revoque: null, horsLigne: false, envoye: false };
  for (const brouillon of aEnvoyer(file, compteId)) {
    const r = await envoyer(mutationDe(brouillon));
    if (r.revoque === true) {
      // What was settled before stays settled; the rest waits for the next sign-in.
      resultat.revoque = r.erreur ?? 'Session révoquée ou expirée.';
      return resultat;
    }
    if (r.horsLigne === true) {
      resultat.horsLigne = true;
      return resultat;
    }
    resultat.envoye = true;
    const i = resultat.file.indexOf(brouillon);
    if (r.conflit === true && r.current !== undefined && brouillon.record !== undefined) {
      const marque: Brouillon = { ...brouillon, conflit_distant: r.current };
      resultat.file[i] = marque;
      const conflit = conflitDe(marque);
      if (conflit !== null) resultat.conflits.push(conflit);
      continue;
    }
    resultat.file.splice(i, 1);
    if (!r.ok) resultat.refus.push({ brouillon, message: r.erreur ?? REFUS_PAR_DEFAUT });
  }
  return resultat;
}
