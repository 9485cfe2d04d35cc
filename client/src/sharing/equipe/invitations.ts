/**
 * Fifteen-minute invitations: their code, link, validity, message, and the
 * stored list (newest first, at most 30) that the LAN server also reads.
 */
import type { Contexte } from '../../records/contexte';
import type { StatutServeur } from '../proprietaire/commandes';

/** Meta key of the invitation list. */
export const CLE_INVITATIONS = 'invitations_equipe';
export const MAX_INVITATIONS = 30;
export const DUREE_INVITATION_MS = 900_000;
export const CHEMIN_REJOINDRE = '/rejoindre-equipe?invite=';
/** Longest text the QR encoder carries whole (version 8, level L). */
export const OCTETS_QR_MAX = 192;

export interface Invitation {
  code: string;
  collaborateur_id: string;
  identifiant: string;
  nom_complet: string;
  telephone_whatsapp: string;
  lien_local: string;
  cree_le: string;
  expire_le: string;
  expire_le_ms: number;
  /** "active", "reservee", "expiree", "consommee" or "annulee" (the server writes some). */
  statut: string;
}

export interface InvitationDemandee {
  collaborateur_id: string;
  identifiant: string;
  nom_complet: string;
  telephone_whatsapp: string;
}

/** A 32-bit unsigned draw of the platform's cryptographic source. */
export function tirageCrypto(): number {
  return crypto.getRandomValues(new Uint32Array(1))[0] ?? 0;
}

export function codeDepuisTirage(tirage: number): string {
  return String(tirage % 1_000_000).padStart(6, '0');
}

function expireMs(inv: Pick<Invitation, 'expire_le' | 'expire_le_ms'>): number {
  if (typeof inv.expire_le_ms === 'number' && Number.isFinite(inv.expire_le_ms)) return inv.expire_le_ms;
  const ms = Date.parse(inv.expire_le);
  return Number.isFinite(ms) ? ms : 0;
}

/** Could still be used to join: neither used, cancelled nor past its expiry. */
export function estVivante(inv: Invitation, maintenant: number): boolean {
  return inv.statut !== 'consommee' && inv.statut !== 'annulee' && inv.statut !== 'expiree' && maintenant <= expireMs(inv);
}

export function lienInvitation(base: string, code: string): string {
  return `${base.replace(/\/+$/, '')}${CHEMIN_REJOINDRE}${code}`;
}

/**
 * Makes an invitation. A code equal to that of another live invitation is
 * drawn again: a join must never find the wrong account under its code.
 */
export function faireInvitation(
  demande: InvitationDemandee,
  base: string,
  maintenant: number,
  existantes: readonly Invitation[],
  tirage: () => number = tirageCrypto,
): Invitation {
  const pris = new Set(existantes.filter((i) => estVivante(i, maintenant)).map((i) => i.code));
  let code = codeDepuisTirage(tirage());
  // A million codes against at most 30 live ones: this ends at once in practice.
  while (pris.has(code)) code = codeDepuisTirage(tirage());
  const expire = maintenant + DUREE_INVITATION_MS;
  return {
    code,
    collaborateur_id: demande.collaborateur_id,
    identifiant: demande.identifiant,
    nom_complet: demande.nom_complet,
    telephone_whatsapp: demande.telephone_whatsapp,
    lien_local: lienInvitation(base, code),
    cree_le: new Date(maintenant).toISOString(),
    expire_le: new Date(expire).toISOString(),
    expire_le_ms: expire,
    statut: 'active',
  };
}

/** Newest first; a full list drops its oldest. */
export function ajouterInvitation(liste: readonly Invitation[], inv: Invitation): Invitation[] {
  return [inv, ...liste].slice(0, MAX_INVITATIONS);
}

export type ResultatVerification = { ok: true } | { ok: false; raison: string };

export function verifierInvitation(inv: Invitation, saisi: string, maintenant: number): ResultatVerification {
  if (inv.statut === 'annulee') return { ok: false, raison: 'Cette invitation a été annulée.' };
  if (inv.statut === 'consommee') return { ok: false, raison: 'Cette invitation a déjà été utilisée.' };
  if (maintenant > expireMs(inv)) {
    return { ok: false, raison: 'Cette invitation de 15 minutes a expiré. Demandez-en une nouvelle au propriétaire.' };
  }
  if (saisi.trim() !== inv.code) return { ok: false, raison: "Code d'invitation incorrect." };
  return { ok: true };
}

/**
 * The address phones can open, or null: with sharing off the page's origin is
 * the window's private scheme, and 127.0.0.1 means no LAN address was found.
 */
export function baseAtteignable(statut: StatutServeur): string | null {
  if (!statut.actif || statut.url_base === '') return null;
  let hote: string;
  try {
    hote = new URL(statut.url_base).hostname;
  } catch {
    return null;
  }
  if (hote === '127.0.0.1' || hote === 'localhost') return null;
  return statut.url_base.replace(/\/+$/, '');
}

/** Base address stored in `lien_local`: the server's when known, else the page's own origin. */
export function baseStockee(statut: StatutServeur, origine: string): string {
  return (statut.actif && statut.url_base !== '' ? statut.url_base : origine).replace(/\/+$/, '');
}

export function octetsUtf8(texte: string): number {
  return new TextEncoder().encode(texte).length;
}

export const LIEN_EN_ATTENTE = "(lien disponible dès que le partage Wi-Fi local de l'appareil maître est actif)";

function heureLocale(iso: string): string {
  return new Date(iso).toLocaleTimeString('fr-FR', { hour: '2-digit', minute: '2-digit' });
}

/** The eighteen lines of the invitation message; `lien` null when no reachable address exists yet. */
export function messageInvitation(
  nomApplication: string,
  inv: Invitation,
  nomWifi: string,
  nomProprietaire: string,
  lien: string | null,
): string {
  const wifi = nomWifi.trim() === '' ? "le réseau Wi-Fi de l'équipe" : nomWifi;
  return [
    "*KESTOR | Invitation à rejoindre l'équipe*",
    '',
    `Bonjour *${inv.nom_complet}*,`,
    '',
    `Votre accès collaborateur à *${nomApplication}* est prêt.`,
    '',
    "*1. Rejoignez le Wi-Fi de l'équipe*",
    `Connectez votre appareil à ${wifi}. L'appareil maître doit être allumé et le partage local actif.`,
    '',
    '*2. Ouvrez votre invitation*',
    lien ?? LIEN_EN_ATTENTE,
    `Code d'invitation : *${inv.code}*`,
    `Valable jusqu'à *${heureLocale(inv.expire_le)}*, soit 15 minutes après sa génération.`,
    '',
    '*3. Connectez-vous à votre compte*',
    `Sur « Rejoindre l'équipe », saisissez le code d'invitation. Sur « Connexion collaborateur », utilisez votre identifiant *${inv.identifiant}*, votre mot de passe et votre PIN personnel à six chiffres.`,
    '',
    `Si votre invitation a expiré, demandez-en une nouvelle à ${nomProprietaire}.`,
  ].join('\n');
}

function estInvitation(v: unknown): v is Invitation {
  return typeof v === 'object' && v !== null && typeof (v as { code?: unknown }).code === 'string';
}

export function listeInvitations(valeur: unknown): Invitation[] {
  return Array.isArray(valeur) ? valeur.filter(estInvitation) : [];
}

export async function lireInvitations(ctx: Contexte): Promise<Invitation[]> {
  return listeInvitations((await ctx.db.meta.get(CLE_INVITATIONS))?.valeur);
}

export async function ecrireInvitations(ctx: Contexte, liste: readonly Invitation[]): Promise<void> {
  await ctx.db.meta.put({ cle: CLE_INVITATIONS, valeur: [...liste] });
}

/** Each invitation as it leaves the device: `expire_le_ms` always present. */
export function avecExpireMs(liste: readonly Invitation[]): Invitation[] {
  return liste.map((i) => ({ ...i, expire_le_ms: expireMs(i) }));
}

const RANG_STATUT: Readonly<Record<string, number>> = { active: 0, reservee: 1, expiree: 2, consommee: 3, annulee: 4 };

function rang(statut: unknown): number {
  return typeof statut === 'string' ? (RANG_STATUT[statut] ?? 0) : 0;
}

function cleFusion(inv: Invitation): string {
  return `${inv.code}|${typeof inv.cree_le === 'string' ? inv.cree_le : ''}`;
}

/**
 * The server's list merged into the local one: the local list keeps its
 * entries and order (one made while the pull ran stays), and of two
 * statuses of one invitation the more advanced wins. Entries only the server
 * has were dropped here on purpose and stay dropped.
 */
export function fusionnerInvitations(locales: readonly Invitation[], serveur: readonly unknown[]): Invitation[] {
  const distantes = new Map<string, Invitation>();
  for (const d of listeInvitations(serveur)) distantes.set(cleFusion(d), d);
  return locales.map((l) => {
    const d = distantes.get(cleFusion(l));
    return d !== undefined && rang(d.statut) > rang(l.statut) ? { ...l, statut: d.statut } : l;
  });
}
