/**
 * The audit journal: append-only entries chained by SHA-256, so that editing,
 * removing or inserting an entry in the store is found by `verifierJournal`.
 */
import { sha256 } from '@noble/hashes/sha2.js';
import { bytesToHex, utf8ToBytes } from '@noble/hashes/utils.js';
import { texteInstant, type Contexte } from './contexte';
import type { BaseKestor, EntreeJournal } from './db';

/** Every action code the application writes. */
export const ACTIONS_JOURNAL = [
  'CREATION',
  'MODIFICATION',
  'SUPPRESSION_GROUPEE',
  'SYNC_TOMBSTONES',
  'GENERATION_EXEMPLES',
  'EFFACEMENT_EXEMPLES',
  'RESTAURATION_SAUVEGARDE',
  'CONFLIT_RESOLU_LOCAL',
  'CONFLIT_RESOLU_DISTANT',
  'INITIALISATION',
  'MAJ_PARAMETRES',
  'DEMARRAGE_WIFI_LOCAL',
  'ARRET_WIFI_LOCAL',
  'REVOCATION_APPAREIL_WIFI',
  'AJOUT_COLLABORATEUR',
  'REVOCATION_COLLAB',
  'REACTIVATION_COLLAB',
  'INVITATION_VALIDEE',
  /** A collaborator's change the owner's device refused to apply (not a module table). */
  'MUTATION_WIFI_REFUSEE',
] as const;

export type ActionJournal = (typeof ACTIONS_JOURNAL)[number];

/** Previous hash of the first entry. */
export const HASH_ORIGINE = '0'.repeat(64);

/** Entries shown by the journal screen. */
export const ENTREES_ECRAN_JOURNAL = 80;

/** Journal user when the acting account is unknown. */
export const UTILISATEUR_PAR_DEFAUT = 'proprietaire';

type ChampsHaches = Pick<EntreeJournal, 'hash_precedent' | 'horodatage' | 'utilisateur' | 'action' | 'cible' | 'details'>;

/**
 * SHA-256 (lower-case hex) of the six fields joined by "|". Synchronous on
 * purpose: awaiting Web Crypto inside an IndexedDB transaction lets the
 * transaction commit before the entry is written.
 */
export function hashEntree(entree: ChampsHaches): string {
  // Stored values may have been tampered with into non-text: hash their text.
  const texte = [
    entree.hash_precedent,
    entree.horodatage,
    entree.utilisateur,
    entree.action,
    entree.cible,
    entree.details,
  ]
    .map((v: unknown) => String(v))
    .join('|');
  return bytesToHex(sha256(utf8ToBytes(texte)));
}

/**
 * Adds an entry within the caller's transaction, which must hold `journal`
 * read-write. Only IndexedDB requests are awaited here, so the caller's
 * transaction stays alive and the entry commits or aborts with it.
 *
 * Time stamps strictly increase: an entry made in the same millisecond as the
 * latest one (or after the clock went back) takes that entry's time + 1 ms.
 * Otherwise entries of one millisecond would sort by random id and the chain
 * would verify as broken.
 */
export async function ecrireEntreeJournal(
  ctx: Contexte,
  utilisateur: string,
  action: ActionJournal,
  cible: string,
  details: string,
): Promise<EntreeJournal> {
  const derniere = await ctx.db.journal.orderBy('horodatage').last();
  let ms = ctx.maintenant();
  const precedent = derniere === undefined ? Number.NaN : Date.parse(derniere.horodatage);
  if (Number.isFinite(precedent) && ms <= precedent) ms = precedent + 1;
  const sansHash = {
    id: ctx.uuid(),
    horodatage: texteInstant(ms),
    utilisateur: utilisateur === '' ? UTILISATEUR_PAR_DEFAUT : utilisateur,
    action,
    cible,
    details,
    hash_precedent: derniere?.hash_courant ?? HASH_ORIGINE,
  };
  const entree: EntreeJournal = { ...sansHash, hash_courant: hashEntree(sansHash) };
  await ctx.db.journal.add(entree);
  return entree;
}

/**
 * Appends one entry. The read of the latest entry and the add share one
 * read-write transaction, which IndexedDB serialises with every other
 * transaction on `journal` (record saves included), so two appends started
 * together never chain to the same entry. Called inside a transaction that
 * already holds `journal`, it joins that transaction.
 */
export function ajouterEntreeJournal(
  ctx: Contexte,
  utilisateur: string,
  action: ActionJournal,
  cible: string,
  details: string,
): Promise<EntreeJournal> {
  return ctx.db.transaction('rw', ctx.db.journal, () =>
    ecrireEntreeJournal(ctx, utilisateur, action, cible, details),
  );
}

export type ResultatVerification =
  | { intact: true; total: number }
  | { intact: false; total: number; anomalieIndex: number };

/** Walks the chain in time order and reports the first entry that fails. */
export async function verifierJournal(db: BaseKestor): Promise<ResultatVerification> {
  const entrees = await db.journal.orderBy('horodatage').toArray();
  let attendu = HASH_ORIGINE;
  for (const [index, entree] of entrees.entries()) {
    if (entree.hash_precedent !== attendu || hashEntree(entree) !== entree.hash_courant) {
      return { intact: false, total: entrees.length, anomalieIndex: index };
    }
    attendu = entree.hash_courant;
  }
  return { intact: true, total: entrees.length };
}

/** The n most recent entries, newest first. */
export function lireDernieresEntrees(db: BaseKestor, n = ENTREES_ECRAN_JOURNAL): Promise<EntreeJournal[]> {
  return db.journal.orderBy('horodatage').reverse().limit(n).toArray();
}
