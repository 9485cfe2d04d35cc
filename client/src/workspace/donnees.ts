/**
 * Where the module screen reads and writes: the local record store on the
 * owner's device; on a collaborator's device the owner's snapshot tables and
 * the external mutation (training records stay local there too).
 */
import { codesDe, type DefinitionModule, type EnregistrementModule, type ValeursModule } from '../records/catalogue';
import { texteInstant, type Contexte } from '../records/contexte';
import { noterOrigine, origineDe, rederiver } from '../records/derivation';
import { tableEnMemoire } from '../records/lecture';
import { lireTable, sauverEnregistrement, supprimerEnregistrements } from '../records/store';

/** A change sent to the owner's device by a collaborator's client. */
export interface MutationExterne {
  type: 'upsert' | 'delete';
  table: string;
  record?: Record<string, unknown>;
  id?: string;
  /** Upsert of an edit: the version the form started from. */
  base_version?: number;
}

/** The collaborator client's answer to a mutation. */
export interface ReponseMutation {
  ok: boolean;
  horsLigne?: boolean;
  conflit?: boolean;
  record?: Record<string, unknown>;
  message?: string;
}

export type EnvoyerMutation = (mutation: MutationExterne) => Promise<ReponseMutation>;

export interface CibleEcriture {
  ctx: Contexte;
  table: string;
  utilisateur: string;
  formation: boolean;
  /** Present on a collaborator's device; training records stay local even there. */
  mutation?: EnvoyerMutation | undefined;
}

export type ResultatEcriture =
  | { sauve: true; message: string | null; enregistrement: Readonly<Record<string, unknown>> }
  | { sauve: false; message: string; conflit: boolean };

const MESSAGE_CONFLIT = 'Conflit détecté : choisissez la version dans la fenêtre de résolution.';
const MESSAGE_HORS_LIGNE = 'Hors ligne : fiche enregistrée en brouillon et mise en attente de synchronisation.';
const MESSAGE_REFUS = "Enregistrement refusé par l'appareil maître.";
const MESSAGE_REFUS_SUPPRESSION = "Suppression refusée par l'appareil maître.";

function viaMutation(cible: CibleEcriture): EnvoyerMutation | undefined {
  return cible.formation ? undefined : cible.mutation;
}

/**
 * Writes one record. `baseVersion` is the stored version an edit started
 * from, absent for a new record. Store failures are thrown to the caller.
 */
export async function ecrireEnregistrement(
  cible: CibleEcriture,
  donnees: ValeursModule & { id?: string },
  baseVersion?: number,
): Promise<ResultatEcriture> {
  const envoyer = viaMutation(cible);
  if (envoyer === undefined) {
    const enregistrement = await sauverEnregistrement(cible.ctx, cible.table, donnees, cible.utilisateur, cible.formation);
    return { sauve: true, message: null, enregistrement };
  }

  const maintenant = texteInstant(cible.ctx.maintenant());
  const record: Record<string, unknown> = {
    ...donnees,
    id: typeof donnees.id === 'string' && donnees.id !== '' ? donnees.id : cible.ctx.uuid(),
    op_uuid: cible.ctx.uuid(),
    version_enregistrement: (baseVersion ?? 0) + 1,
    cree_le: maintenant,
    modifie_le: maintenant,
    est_formation: false,
  };
  const mutation: MutationExterne = { type: 'upsert', table: cible.table, record };
  if (baseVersion !== undefined) mutation.base_version = baseVersion;
  const r = await envoyer(mutation);
  if (r.conflit === true) return { sauve: false, message: r.message ?? MESSAGE_CONFLIT, conflit: true };
  if (r.horsLigne === true) return { sauve: true, message: r.message ?? MESSAGE_HORS_LIGNE, enregistrement: r.record ?? record };
  if (r.ok) return { sauve: true, message: r.message ?? null, enregistrement: r.record ?? record };
  return { sauve: false, message: r.message ?? MESSAGE_REFUS, conflit: false };
}

export type ResultatSuppression = { ok: true } | { ok: false; message: string };

/**
 * Deletes records. A collaborator sends one delete per id, in order, and
 * stops at the first the owner's device neither accepts nor queues.
 */
export async function supprimer(cible: CibleEcriture, ids: readonly string[]): Promise<ResultatSuppression> {
  const envoyer = viaMutation(cible);
  if (envoyer !== undefined) {
    for (const id of ids) {
      const r = await envoyer({ type: 'delete', table: cible.table, id });
      if (!r.ok && r.horsLigne !== true) return { ok: false, message: r.message ?? MESSAGE_REFUS_SUPPRESSION };
    }
  }
  await supprimerEnregistrements(cible.ctx, cible.table, ids, cible.utilisateur);
  return { ok: true };
}

export type TablesExternes = Readonly<Record<string, readonly EnregistrementModule[] | undefined>>;

function parModificationDecroissante(a: EnregistrementModule, b: EnregistrementModule): number {
  const ka = typeof a.modifie_le === 'string' ? a.modifie_le : '';
  const kb = typeof b.modifie_le === 'string' ? b.modifie_le : '';
  return ka < kb ? 1 : ka > kb ? -1 : 0;
}

/**
 * The screen's lists derived from one read of a table (or one snapshot
 * table), per training mode. The record store hands out the same array
 * while the table is unchanged, so a module opened again skips the filter
 * and the sort as well.
 */
const listesDerivees = new WeakMap<readonly EnregistrementModule[], Map<boolean, readonly EnregistrementModule[]>>();

function listeDerivee(lus: readonly EnregistrementModule[], formation: boolean): readonly EnregistrementModule[] {
  // Stored data may come from older versions or other devices: only a stored `true` marks training.
  const enFormation = (e: EnregistrementModule) => (e.est_formation as unknown) === true;
  let parMode = listesDerivees.get(lus);
  if (parMode === undefined) {
    parMode = new Map();
    listesDerivees.set(lus, parMode);
  }
  let liste = parMode.get(formation);
  if (liste === undefined) {
    const garder = (e: EnregistrementModule) => enFormation(e) === formation;
    // A copy that a few saves brought up to date: its older copy's list, patched.
    const origine = origineDe(lus);
    const deriveeSource = origine === undefined ? undefined : listesDerivees.get(origine.source as typeof lus)?.get(formation);
    if (origine !== undefined && deriveeSource !== undefined) {
      liste = rederiver(lus, deriveeSource, origine.ids, garder, parModificationDecroissante);
      noterOrigine(liste, deriveeSource, origine.ids);
    } else {
      liste = lus.filter(garder).sort(parModificationDecroissante);
    }
    parMode.set(formation, liste);
  }
  return liste;
}

/**
 * The records of the screen, latest change first: the snapshot's table on a
 * collaborator's device outside training, else the local store's records of
 * the current mode (a missing training flag counts as false). The list is
 * shared with later openings and must not be changed.
 */
export async function chargerEnregistrements(
  ctx: Contexte,
  table: string,
  formation: boolean,
  tablesExternes?: TablesExternes,
): Promise<readonly EnregistrementModule[]> {
  return enregistrementsEnMemoire(ctx, table, formation, tablesExternes) ?? listeDerivee(await lireTable(ctx, table), formation);
}

/** The same records when no read is needed (a snapshot table, or a table copy still current), else undefined. */
export function enregistrementsEnMemoire(
  ctx: Contexte,
  table: string,
  formation: boolean,
  tablesExternes?: TablesExternes,
): readonly EnregistrementModule[] | undefined {
  if (tablesExternes !== undefined && !formation) return listeDerivee(tablesExternes[table] ?? AUCUN, false);
  const lus = tableEnMemoire(ctx, table);
  return lus === undefined ? undefined : listeDerivee(lus, formation);
}

const AUCUN: readonly EnregistrementModule[] = [];

// ---------------------------------------------------------------------------
// Codes already used in a module, so that a new record never repeats one

/**
 * The codes of the module's records that are in memory now (the local table
 * of both modes when its copy is current, the snapshot's table, the records
 * on screen): a new record's code is drawn against them without waiting.
 */
export function codesEnMemoire(
  module: DefinitionModule,
  ctx: Contexte,
  affiches: readonly EnregistrementModule[],
  tablesExternes?: TablesExternes,
): Set<string> {
  return codesDe(module, [...(tableEnMemoire(ctx, module.table) ?? []), ...(tablesExternes?.[module.table] ?? []), ...affiches]);
}

/** The same codes read afresh: every record of the local table, both modes, and the snapshot's table. */
export async function codesModule(module: DefinitionModule, ctx: Contexte, tablesExternes?: TablesExternes): Promise<Set<string>> {
  return codesDe(module, [...(await lireTable(ctx, module.table)), ...(tablesExternes?.[module.table] ?? [])]);
}
