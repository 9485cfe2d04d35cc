/** First start: the form memory, its checks, the organisation profile and the owner account. */
import { texteInstant, type Contexte } from '../../records/contexte';
import { ecrireEntreeJournal } from '../../records/journal';
import { changerPays, paysParCode, profilDefaut, type ProfilOrganisation } from '../../records/profil';
import type { Compte } from './comptes';
import { hacherSecret, nouveauSel } from './credentials';
import { pinComplet } from './pin';
import { ecrireMarqueurSession } from './session';

export const CLE_BROUILLON = 'kestor-assistant-draft-v1';

/** The form's values as remembered between starts. The PIN is deliberately not one of them. */
export interface BrouillonAssistant {
  etape: 1 | 2;
  identifiant: string;
  nomOrganisme: string;
  paysCode: string;
  villeSignature: string;
  signataireNom: string;
  signataireFonction: string;
}

export type ChampTexteAssistant = Exclude<keyof BrouillonAssistant, 'etape'>;

const CHAMPS_TEXTE: readonly ChampTexteAssistant[] = [
  'identifiant',
  'nomOrganisme',
  'paysCode',
  'villeSignature',
  'signataireNom',
  'signataireFonction',
];

export function valeursInitiales(): BrouillonAssistant {
  return {
    etape: 1,
    identifiant: 'proprietaire',
    nomOrganisme: '',
    paysCode: 'CG',
    villeSignature: 'Brazzaville',
    signataireNom: '',
    signataireFonction: 'Le Directeur',
  };
}

function stockageLocal(): Storage | null {
  try {
    return globalThis.localStorage;
  } catch {
    return null;
  }
}

/** The remembered form laid over the initial values; each value only when of the expected type. */
export function lireBrouillon(): BrouillonAssistant {
  const valeurs = valeursInitiales();
  let brut: unknown;
  try {
    const texte = stockageLocal()?.getItem(CLE_BROUILLON);
    brut = texte == null ? null : JSON.parse(texte);
  } catch {
    return valeurs;
  }
  if (typeof brut !== 'object' || brut === null) return valeurs;
  const stocke = brut as Record<string, unknown>;
  // Only the two steps exist; any other number would show an empty card.
  if (stocke.etape === 1 || stocke.etape === 2) valeurs.etape = stocke.etape;
  for (const cle of CHAMPS_TEXTE) {
    const v = stocke[cle];
    if (typeof v === 'string') valeurs[cle] = v;
  }
  return valeurs;
}

export function ecrireBrouillon(valeurs: BrouillonAssistant): void {
  // Listed field by field so that nothing else held by the form can slip in.
  const memoire = {
    etape: valeurs.etape,
    identifiant: valeurs.identifiant,
    nomOrganisme: valeurs.nomOrganisme,
    paysCode: valeurs.paysCode,
    villeSignature: valeurs.villeSignature,
    signataireNom: valeurs.signataireNom,
    signataireFonction: valeurs.signataireFonction,
  };
  try {
    stockageLocal()?.setItem(CLE_BROUILLON, JSON.stringify(memoire));
  } catch {
    // Storage refused: the form works without its memory.
  }
}

export function effacerBrouillon(): void {
  try {
    stockageLocal()?.removeItem(CLE_BROUILLON);
  } catch {
    // Storage refused: nothing was remembered either.
  }
}

/** The first failing check's message, or null. */
export function validerPremierDemarrage(identifiant: string, pin: string): string | null {
  if (identifiant.trim() === '') return "L'identifiant Propriétaire est obligatoire.";
  if (!pinComplet(pin)) return 'Le code PIN doit comporter exactement 6 chiffres.';
  return null;
}

export type ChampPremierDemarrage = 'nomOrganisme' | 'identifiant' | 'pin' | 'confirmation';

export interface ErreurPremierDemarrage {
  champ: ChampPremierDemarrage;
  message: string;
}

export const MESSAGE_NOM_OBLIGATOIRE = 'Le nom de votre structure est obligatoire : il figure en tête de vos documents.';
export const MESSAGE_CONFIRMATION_VIDE = 'Confirmez le code PIN en le tapant une seconde fois.';
export const MESSAGE_PIN_DIFFERENTS = 'Les deux codes PIN ne correspondent pas : retapez le même code.';

/**
 * The first failing check of the whole form, with the field it is about:
 * the organisation's name first (it heads every document, so the account is
 * not created without it), then identifier and PIN, then the PIN typed a
 * second time (a PIN mistyped once would lock the owner out of his data).
 */
export function verifierPremierDemarrage(
  nomOrganisme: string,
  identifiant: string,
  pin: string,
  confirmation: string,
): ErreurPremierDemarrage | null {
  if (nomOrganisme.trim() === '') return { champ: 'nomOrganisme', message: MESSAGE_NOM_OBLIGATOIRE };
  const message = validerPremierDemarrage(identifiant, pin);
  if (message !== null) return { champ: identifiant.trim() === '' ? 'identifiant' : 'pin', message };
  if (confirmation !== pin) return { champ: 'confirmation', message: confirmation === '' ? MESSAGE_CONFIRMATION_VIDE : MESSAGE_PIN_DIFFERENTS };
  return null;
}

/**
 * The profile made from the form. An emptied function becomes "Le Responsable"
 * (the profile's default), not the field's initial "Le Directeur".
 */
export function construireProfil(valeurs: BrouillonAssistant): ProfilOrganisation {
  const profil = changerPays(profilDefaut(), paysParCode(valeurs.paysCode));
  return {
    ...profil,
    nomOrganisme: valeurs.nomOrganisme.trim() || 'Mon Entreprise',
    niveaux: [],
    villeSignature: valeurs.villeSignature.trim() || 'Brazzaville',
    signataireTitre: '',
    signataireNom: valeurs.signataireNom.trim(),
    signataireFonction: valeurs.signataireFonction.trim() || 'Le Responsable',
    afficherLogo: false,
    apposerSignature: false,
    apposerCachet: false,
  };
}

/**
 * Creates the owner: salt and PIN hash first (slow, and never awaited inside
 * a transaction), then account, profile and the "INITIALISATION" entry in
 * one transaction, so a refused write leaves no half-made owner behind and
 * the form can simply be submitted again. The sign-in marker is written last.
 */
export async function creerProprietaire(
  ctx: Contexte,
  identifiant: string,
  pin: string,
  profil: ProfilOrganisation,
): Promise<Compte> {
  const sel = nouveauSel();
  const pinHash = await hacherSecret(pin, sel);
  const ident = identifiant.trim();
  const compte: Compte = {
    id: ctx.uuid(),
    identifiant: ident,
    nom_affiche: ident,
    nom_complet: profil.signataireNom || ident,
    role: 'proprietaire',
    sel_hex: sel,
    pin_hash_hex: pinHash,
    actif: true,
    cree_le: texteInstant(ctx.maintenant()),
  };
  const { db } = ctx;
  await db.transaction('rw', [db.comptes, db.parametres, db.journal], async () => {
    await db.comptes.add({ ...compte });
    await db.parametres.put({ cle: 'structure', valeur: profil });
    await ecrireEntreeJournal(ctx, ident, 'INITIALISATION', 'appareil_maitre', profil.nomOrganisme);
  });
  ecrireMarqueurSession(compte.id);
  return compte;
}
