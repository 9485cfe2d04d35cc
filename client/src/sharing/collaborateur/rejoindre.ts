/** Rules of the join screen: device label, digit fields, checks in their order, the sign-in body. */
import { nouveauSel } from '../../shell/compte/credentials';
import type { DemandeHachage } from './travailleurHachage';

/** What the owner's team screen shows for this device. */
export function libelleAppareil(userAgent: string): string {
  const ua = userAgent.toLowerCase();
  if (ua.includes('android')) return 'Téléphone / Tablette Android';
  if (userAgent.includes('iPhone') || userAgent.includes('iPad') || userAgent.includes('iOS')) return 'iPhone / iPad';
  if (userAgent.includes('Windows')) return 'Ordinateur Windows';
  if (userAgent.includes('Mac')) return 'Ordinateur Mac';
  return 'Navigateur collaborateur';
}

/** Code and PIN fields keep digits only, at most six. */
export function filtrerChiffres(saisie: string): string {
  return saisie.replace(/\D/g, '').slice(0, 6);
}

const SIX_CHIFFRES = /^\d{6}$/;

export const MESSAGES = {
  codeInvalide: "Saisissez le code d'invitation à 6 chiffres fourni par le Propriétaire.",
  codeRefuse: "Code d'invitation refusé par l'appareil maître.",
  reseauCode: "Impossible de joindre l'appareil maître sur le réseau Wi-Fi local.",
  identifiantVide: 'Saisissez votre identifiant collaborateur.',
  pinInvalide: 'Saisissez votre code PIN à 6 chiffres.',
  compteIntrouvable: "Compte collaborateur introuvable sur l'appareil maître.",
  premierAccesDetecte:
    'Premier accès détecté : définissez votre nouveau mot de passe personnel et votre nouveau PIN à 6 chiffres ci-dessous.',
  mdpVide: 'Saisissez votre mot de passe.',
  nouveauMdpCourt: 'Votre nouveau mot de passe personnel doit contenir au moins 6 caractères.',
  confirmationMdp: 'La confirmation du nouveau mot de passe ne correspond pas.',
  mdpIdentique: 'Choisissez un mot de passe différent du mot de passe initial.',
  nouveauPinInvalide: 'Votre nouveau PIN personnel doit comporter exactement 6 chiffres.',
  confirmationPin: 'La confirmation du nouveau PIN ne correspond pas.',
  pinIdentique: 'Choisissez un PIN personnel différent du PIN initial.',
  connexionRefusee: "Connexion refusée par l'appareil maître.",
  reseauConnexion: "Erreur de communication avec l'appareil maître sur le Wi-Fi local.",
} as const;

export function controlerCode(code: string): string | null {
  return SIX_CHIFFRES.test(code.trim()) ? null : MESSAGES.codeInvalide;
}

export interface SaisieConnexion {
  identifiant: string;
  mdp: string;
  pin: string;
  nouveauMdp: string;
  confirmationMdp: string;
  nouveauPin: string;
  confirmationPin: string;
}

/** Checks made before anything is asked of the server. */
export function controlerIdentite(s: SaisieConnexion): string | null {
  if (s.identifiant.trim().toLowerCase() === '') return MESSAGES.identifiantVide;
  if (!SIX_CHIFFRES.test(s.pin)) return MESSAGES.pinInvalide;
  return null;
}

/** Checks once the salt and the account's flags are known, in the order the collaborator reads them. */
export function controlerSecrets(s: SaisieConnexion, avecMdp: boolean, premierAcces: boolean): string | null {
  if (avecMdp && s.mdp === '') return MESSAGES.mdpVide;
  if (!premierAcces) return null;
  if (s.nouveauMdp.length < 6) return MESSAGES.nouveauMdpCourt;
  if (s.confirmationMdp !== s.nouveauMdp) return MESSAGES.confirmationMdp;
  if (s.mdp !== '' && s.nouveauMdp === s.mdp) return MESSAGES.mdpIdentique;
  if (!SIX_CHIFFRES.test(s.nouveauPin)) return MESSAGES.nouveauPinInvalide;
  if (s.confirmationPin !== s.nouveauPin) return MESSAGES.confirmationPin;
  if (s.nouveauPin === s.pin) return MESSAGES.pinIdentique;
  return null;
}

export interface PlanConnexion {
  /** The hashes to compute, in the order of `assembler`'s input. */
  demandes: DemandeHachage[];
  /** Builds the sign-in body from the computed hashes. */
  assembler: (hashes: readonly string[]) => Record<string, string>;
}

/**
 * The hashes a sign-in needs (the PIN, the password when the account has
 * one, the new PIN and password under a fresh salt at first access) and the
 * body they go into. Clear secrets never leave the phone.
 */
export function planConnexion(
  s: SaisieConnexion,
  contexte: { sel: string; avecMdp: boolean; codeInvite: string; appareil: string },
  sel: () => string = nouveauSel,
): PlanConnexion {
  const demandes: DemandeHachage[] = [{ secret: s.pin, selHex: contexte.sel }];
  const iMdp = contexte.avecMdp ? demandes.push({ secret: s.mdp, selHex: contexte.sel }) - 1 : -1;
  const personnaliser = SIX_CHIFFRES.test(s.nouveauPin);
  const nouveauSelHex = personnaliser ? sel() : '';
  const iNouveauPin = personnaliser ? demandes.push({ secret: s.nouveauPin, selHex: nouveauSelHex }) - 1 : -1;
  const iNouveauMdp =
    personnaliser && s.nouveauMdp.length >= 6 ? demandes.push({ secret: s.nouveauMdp, selHex: nouveauSelHex }) - 1 : -1;
  const pris = (h: readonly string[], i: number) => (i < 0 ? '' : (h[i] ?? ''));
  return {
    demandes,
    assembler: (h) => ({
      identifiant: s.identifiant.trim().toLowerCase(),
      pin_hash_hex: pris(h, 0),
      mot_de_passe_hash_hex: pris(h, iMdp),
      code_invite: contexte.codeInvite,
      nouveau_sel_hex: nouveauSelHex,
      nouveau_pin_hash_hex: pris(h, iNouveauPin),
      nouveau_mdp_hash_hex: pris(h, iNouveauMdp),
      device_label: contexte.appareil,
    }),
  };
}
