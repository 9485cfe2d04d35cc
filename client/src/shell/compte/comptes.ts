/** Account records of the store `comptes` and the start-up decision of the owner's device. */
import type { Contexte } from '../../records/contexte';
import type { BaseKestor } from '../../records/db';
import type { Role } from '../../records/roles';
import { lireMarqueurSession } from './session';

export interface Compte {
  id: string;
  /** Owner: as typed, trimmed; collaborators: trimmed and lower-cased. Compared case-insensitively. */
  identifiant: string;
  nom_affiche: string;
  nom_complet: string;
  role: Role;
  sel_hex: string;
  pin_hash_hex: string;
  /** Collaborators only. */
  mot_de_passe_hash_hex?: string;
  /** False once the owner has revoked the account. */
  actif: boolean;
  /** Collaborators only. */
  premier_acces?: boolean;
  /** Collaborators only. */
  telephone_whatsapp?: string;
  cree_le: string;
}

export const RAISON_DEMARRAGE = 'Saisissez votre code PIN à 6 chiffres pour accéder à vos données locales.';

export interface EtatCompte {
  /** Every account, in key order (ascending `id`). */
  comptes: Compte[];
  /** Null only when no account exists: the first-start screen. */
  courant: Compte | null;
  verrouille: boolean;
  /** Text for the lock screen; empty when unlocked. */
  raison: string;
}

/** All accounts in the store's key order. */
export async function lireComptes(db: BaseKestor): Promise<Compte[]> {
  // Rows come from this device or from the LAN server; both write this shape.
  return (await db.comptes.toArray()) as unknown as Compte[];
}

/** Only a stored `true` counts: a row pulled from elsewhere without the flag unlocks nothing. */
export function estActif(compte: Compte): boolean {
  return (compte.actif as unknown) === true;
}

/** Identifiers are compared trimmed and case-insensitively everywhere. */
export function cleIdentifiant(texte: unknown): string {
  return typeof texte === 'string' ? texte.trim().toLowerCase() : '';
}

/**
 * Which face the owner's device starts on. A marker left by this browsing
 * session opens its account without a PIN, provided the account still exists
 * and is active.
 */
export async function lireEtatCompte(ctx: Pick<Contexte, 'db'>): Promise<EtatCompte> {
  const comptes = await lireComptes(ctx.db);
  const premier = comptes[0];
  if (premier === undefined) return { comptes, courant: null, verrouille: false, raison: '' };
  const marque = lireMarqueurSession();
  const signe = marque === null ? undefined : comptes.find((c) => c.id === marque && estActif(c));
  if (signe !== undefined) return { comptes, courant: signe, verrouille: false, raison: '' };
  return { comptes, courant: premier, verrouille: true, raison: RAISON_DEMARRAGE };
}
