/** Lock-screen rules that need no screen: the account field and the checks before hashing. */
import { cleIdentifiant, estActif, type Compte } from './comptes';
import { pinComplet } from './pin';

export const SANS_RAISON = 'Session verrouillée — Déverrouillage local par PIN';

/** A select only when there is a real choice between active accounts. */
export function comptesAuChoix(comptes: readonly Compte[]): Compte[] | null {
  const actifs = comptes.filter(estActif);
  return actifs.length > 1 ? actifs : null;
}

/**
 * The account preselected: the one last signed in on this device when it is
 * still active, else the active owner, else the first active account, else
 * the first account. Never the mere key order, which follows random ids: a
 * collaborator preselected would turn the owner's right PIN into a failure.
 */
export function identifiantInitial(comptes: readonly Compte[], dernierId: string | null = null): string {
  const actifs = comptes.filter(estActif);
  const choisi =
    actifs.find((c) => dernierId !== null && c.id === dernierId) ??
    actifs.find((c) => c.role === 'proprietaire') ??
    actifs[0] ??
    comptes[0];
  return choisi?.identifiant ?? '';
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
