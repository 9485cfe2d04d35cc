/**
 * Applying what collaborators changed on the LAN server. The pull empties the
 * server's queue, so each pulled batch is first kept in the local database
 * (one transaction), then applied entry by entry, each entry leaving the kept
 * batch in the same transaction as its write. A cycle that fails part-way, or
 * a window closed between pull and apply, loses nothing: what is left is
 * applied first at the next cycle, also after a restart.
 */
import { conflitSuppression, nomsComptes, type ConflitSync } from '../../backup/conflits';
import { avecCalcules, moduleParTable, TABLES_MODULES } from '../../records/catalogue';
import type { Contexte } from '../../records/contexte';
import { tableModule } from '../../records/db';
import { ecrireEntreeJournal } from '../../records/journal';
import { modifieApres, sauverEnregistrement, supprimerEnregistrements, type EnregistrementPartiel } from '../../records/store';
import { fusionnerInvitations, lireInvitations, ecrireInvitations } from '../equipe/invitations';
import type { MutationTiree, ResultatTirage } from './commandes';

/** Meta key of the pulled batch not yet applied. */
export const CLE_LOT_TIRE = 'wifi_lot_en_attente';

/** Journal user of a queued change that names nobody. */
export const UTILISATEUR_WIFI = 'collab_wifi';

/** Only these fields of an account can change on the server (a collaborator's first access). */
const CHAMPS_IDENTIFIANTS = ['sel_hex', 'pin_hash_hex', 'mot_de_passe_hash_hex'] as const;

/**
 * A kept change. The server's queued delete carries no time of its own: a
 * delete is queued after the pull before the one that brought it, so that
 * pull's start is kept with it as the earliest the deletion can have been
 * made (`supprimee_apres`).
 */
export type MutationGardee = MutationTiree & { supprimee_apres?: string };

export interface LotTire {
  mutations: MutationGardee[];
  comptes_maj: unknown[] | null;
  invitations_maj: unknown[] | null;
}

export interface BilanApplication {
  /** Module records written or deleted. */
  appliquees: number;
  comptes: boolean;
  invitations: boolean;
  /** Collaborators' deletions of records changed here since: for the conflict dialog. */
  conflits: ConflitSync[];
}

function objet(v: unknown): Record<string, unknown> | null {
  return typeof v === 'object' && v !== null && !Array.isArray(v) ? (v as Record<string, unknown>) : null;
}

function lotVide(): LotTire {
  return { mutations: [], comptes_maj: null, invitations_maj: null };
}

function lireLotBrut(valeur: unknown): LotTire {
  const o = objet(valeur);
  if (o === null) return lotVide();
  return {
    mutations: Array.isArray(o.mutations) ? (o.mutations as MutationTiree[]) : [],
    comptes_maj: Array.isArray(o.comptes_maj) ? (o.comptes_maj as unknown[]) : null,
    invitations_maj: Array.isArray(o.invitations_maj) ? (o.invitations_maj as unknown[]) : null,
  };
}

export async function lireLot(ctx: Contexte): Promise<LotTire> {
  return lireLotBrut((await ctx.db.meta.get(CLE_LOT_TIRE))?.valeur);
}

async function ecrireLot(ctx: Contexte, lot: LotTire): Promise<void> {
  if (lot.mutations.length === 0 && lot.comptes_maj === null && lot.invitations_maj === null) {
    await ctx.db.meta.delete(CLE_LOT_TIRE);
  } else {
    await ctx.db.meta.put({ cle: CLE_LOT_TIRE, valeur: lot });
  }
}

export function tirageVide(r: ResultatTirage): boolean {
  return r.mutations.length === 0 && !Array.isArray(r.comptes_maj) && !Array.isArray(r.invitations_maj);
}

/**
 * Adds a pull's result to the kept batch, in one transaction. Later account
 * and invitation lists replace earlier ones: each is the server's whole list.
 * `depuis`: when the previous pull started, kept with each delete.
 */
export async function garderTirage(ctx: Contexte, r: ResultatTirage, depuis?: string): Promise<void> {
  if (tirageVide(r)) return;
  const mutations: MutationGardee[] =
    depuis === undefined ? r.mutations : r.mutations.map((m) => (m.type === 'delete' ? { ...m, supprimee_apres: depuis } : m));
  await ctx.db.transaction('rw', ctx.db.meta, async () => {
    const lot = await lireLot(ctx);
    await ecrireLot(ctx, {
      mutations: [...lot.mutations, ...mutations],
      comptes_maj: Array.isArray(r.comptes_maj) ? r.comptes_maj : lot.comptes_maj,
      invitations_maj: Array.isArray(r.invitations_maj) ? r.invitations_maj : lot.invitations_maj,
    });
  });
}

function texte(v: unknown): string {
  return typeof v === 'string' ? v : '';
}

/**
 * Applies one queued change within the caller's transaction. Returns whether
 * a module record was written or deleted, or the conflict of a delete that
 * would discard a change made here after it. A change aimed at any other store
 * (accounts, settings, journal…) is refused and journaled: the server takes
 * any table name, and the owner's device must not let a collaborator write
 * an account or a setting.
 */
async function appliquerMutation(ctx: Contexte, m: MutationGardee, noms: ReadonlyMap<string, string>): Promise<boolean | ConflitSync> {
  const utilisateur = texte(m.utilisateur) === '' ? UTILISATEUR_WIFI : texte(m.utilisateur);
  const table = texte(m.table);
  const record = objet(m.record);
  const estUpsert = m.type === 'upsert' && record !== null && table !== '';
  const estSuppression = m.type === 'delete' && texte(m.id) !== '' && table !== '';
  if (!estUpsert && !estSuppression) return false;
  if (!TABLES_MODULES.includes(table)) {
    const id = estUpsert ? texte(record.id) : texte(m.id);
    await ecrireEntreeJournal(ctx, utilisateur, 'MUTATION_WIFI_REFUSEE', `${table}:${id}`, `type=${String(m.type)};table_non_autorisee`);
    return false;
  }
  if (estSuppression) {
    const id = texte(m.id);
    const apres = texte(m.supprimee_apres);
    const existant = apres === '' ? undefined : await tableModule(ctx.db, table).get(id);
    if (existant !== undefined && modifieApres(existant, apres)) {
      return conflitSuppression({ table, id, deleted_at: apres, deleted_by: utilisateur }, existant, 'wifi', noms);
    }
    await supprimerEnregistrements(ctx, table, [id], utilisateur);
    return true;
  }
  if (record === null || texte(record.id) === '') return false;
  await sauverEnregistrement(ctx, table, await commeSauve(ctx, table, record), utilisateur, false);
  return true;
}

/**
 * A pulled record as this device's own save would store it. The examples
 * flag is this device's alone (an update keeps the stored one, a new record
 * is no example), so a phone cannot get a real record cleared with the
 * examples; and calculated fields are recomputed from the stored record
 * overlaid by the change, never taken as sent.
 */
async function commeSauve(ctx: Contexte, table: string, record: Record<string, unknown>): Promise<EnregistrementPartiel> {
  const donnees = { ...record } as EnregistrementPartiel;
  // A malformed operation id must not block the queue: the save makes a new one.
  if (typeof donnees.op_uuid !== 'string') delete donnees.op_uuid;
  delete donnees.est_exemple;
  const module = moduleParTable(table);
  if (module === undefined) return donnees;
  const existant = await tableModule(ctx.db, table).get(texte(record.id));
  const calcules = avecCalcules(module, { ...existant, ...donnees });
  for (const champ of module.champs) {
    if (champ.type === 'calcule') donnees[champ.cle] = calcules[champ.cle];
  }
  return donnees;
}

/**
 * Copies a collaborator's new credentials onto the local account with the
 * same id. Role, name and `actif` stay as the owner has them, so a revocation
 * made while the collaborator signed in is not undone.
 */
function identifiantsMisAJour(local: Record<string, unknown>, distant: Record<string, unknown>): Record<string, unknown> | null {
  if (local.role === 'proprietaire') return null;
  const suivant = { ...local };
  let change = false;
  for (const champ of CHAMPS_IDENTIFIANTS) {
    const v = distant[champ];
    if (typeof v === 'string' && v !== local[champ]) {
      suivant[champ] = v;
      change = true;
    }
  }
  if (typeof distant.premier_acces === 'boolean' && distant.premier_acces !== local.premier_acces) {
    suivant.premier_acces = distant.premier_acces;
    change = true;
  }
  return change ? suivant : null;
}

/** Applies the kept batch: changes in order, then accounts, then invitations. Fails with the first failing write. */
export async function appliquerLot(ctx: Contexte): Promise<BilanApplication> {
  const bilan: BilanApplication = { appliquees: 0, comptes: false, invitations: false, conflits: [] };
  // Nearly every cycle finds nothing kept: one read instead of three write transactions.
  const garde = await lireLot(ctx);
  if (garde.mutations.length === 0 && garde.comptes_maj === null && garde.invitations_maj === null) return bilan;
  const stores = TABLES_MODULES.map((t) => tableModule(ctx.db, t));
  const noms = garde.mutations.some((m) => m.type === 'delete') ? await nomsComptes(ctx) : new Map<string, string>();
  for (;;) {
    const suite = await ctx.db.transaction('rw', [...stores, ctx.db.journal, ctx.db.meta], async () => {
      const lot = await lireLot(ctx);
      const m = lot.mutations[0];
      if (m === undefined) return null;
      const issue = await appliquerMutation(ctx, m, noms);
      await ecrireLot(ctx, { ...lot, mutations: lot.mutations.slice(1) });
      return issue;
    });
    if (suite === null) break;
    // Counted once written: a failed transaction leaves the change kept.
    if (suite === true) bilan.appliquees += 1;
    else if (suite !== false) bilan.conflits.push(suite);
  }
  await ctx.db.transaction('rw', [ctx.db.comptes, ctx.db.meta], async () => {
    const lot = await lireLot(ctx);
    if (lot.comptes_maj === null) return;
    for (const brut of lot.comptes_maj) {
      const distant = objet(brut);
      if (distant === null || typeof distant.id !== 'string') continue;
      const local = await ctx.db.comptes.get(distant.id);
      if (local === undefined) continue;
      const suivant = identifiantsMisAJour(local, distant);
      if (suivant === null) continue;
      await ctx.db.comptes.put(suivant as typeof local);
      bilan.comptes = true;
    }
    await ecrireLot(ctx, { ...lot, comptes_maj: null });
  });
  await ctx.db.transaction('rw', ctx.db.meta, async () => {
    const lot = await lireLot(ctx);
    if (lot.invitations_maj === null) return;
    const locales = await lireInvitations(ctx);
    const fusion = fusionnerInvitations(locales, lot.invitations_maj);
    if (fusion.some((inv, i) => inv !== locales[i])) {
      await ecrireInvitations(ctx, fusion);
      bilan.invitations = true;
    }
    await ecrireLot(ctx, { ...lot, invitations_maj: null });
  });
  return bilan;
}
