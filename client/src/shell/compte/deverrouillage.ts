/** Lock-screen rules that need no screen: the account field and the checks before hashing. */
import { cleIdentifiant, estActif, type Compte } from './comptes';
import { pinComplet } from './pin';

export const SANS_RAISON = 'Session verrouillée — Déverrouillage local par PIN';

/** A select only when there is a real choice between active accounts. */
export function comptesAuChoix(comptes: readonly Compte[]): Compte[] | null {
  const actifs = comptes.filter(estActif);
  return actifs.length > 1 ? actifs : null;
}

/** The first active account's identifier, else the first account's, else empty. */
export function identifiantInitial(comptes: readonly Compte[]): string {
  return (comptes.find(estActif) ?? comptes[0])?.identifiant ?? '';
}

export type ControleDeverrouillage = { ok: true; compte: Compte } | { ok: false; message: string };

/**
 * The checks in their order. A revoked account is refused here, before any
 * hash is computed, even with the right PIN.
 */
export function controlerDeverrouillage(comptes: readonly Compte[], saisie: string, pin: string): ControleDeverrouillage {
  const cle = cleIdentifiant(saisie);
  if (cle === '') return { ok: false, message: 'Sélectionnez ou saisissez votre identifiant.' };
  if (!pinComplet(pin)) return { ok: false, message: 'Saisissez votre code PIN personnel à 6 chiffres.' };
  const compte = comptes.find((c) => cleIdentifiant(c.identifiant) === cle);
  if (compte === undefined) return { ok: false, message: 'Identifiant introuvable sur cet appareil.' };
  if (!estActif(compte)) return { ok: false, message: 'Ce compte a été révoqué par le Propriétaire.' };
  return { ok: true, compte };
}

export function statutPin(nombre: number, verification: boolean): string {
  if (verification) return 'Vérification sécurisée…';
  if (nombre === 0) return 'Saisissez vos 6 chiffres';
  if (nombre < 6) return `${nombre} / 6 chiffres saisis`;
  return 'PIN complet — prêt à déverrouiller';
}

export const PIN_INCORRECT = 'Code PIN incorrect. Veuillez réessayer.';
