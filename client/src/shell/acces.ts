/**
 * What the frame needs from the owner account and lock: the start-up decision, the two screens, the lock by hand and
 * the auto-lock. The application root receives it as one object, so the
 * frame is tested with a stand-in and the account code with its own tests.
 * The names follow `compte/index.ts`, so the real module fits as it is
 * (see `accesCompte.ts`).
 */
import type { ComponentType } from 'preact';
import type { Contexte } from '../records/contexte';
import type { ProfilOrganisation } from '../records/profil';

/** The account fields the frame reads; the stored record has more (credential, dates). */
export interface CompteCadre {
  id: string;
  identifiant: string;
  nom_complet: string;
  role: string;
  actif: boolean;
}

/** Where start-up leaves the device. */
export interface EtatAccesInitial<C extends CompteCadre> {
  comptes: C[];
  /** None: the first-start screen. */
  courant: C | null;
  verrouille: boolean;
  raison: string;
}

export interface ProprietesPremierDemarrage<C extends CompteCadre> {
  ctx: Contexte;
  /** The owner, the profile and the journal entry are stored and the sign-in marker written. */
  onTermine: (compte: C, profil: ProfilOrganisation) => void;
}

export interface ProprietesVerrouillage<C extends CompteCadre> {
  ctx: Contexte;
  comptes: readonly C[];
  raison: string;
  /** The PIN of this active account was right; the sign-in marker is written. */
  onDeverrouille: (compte: C) => void;
}

export interface OptionsVerrouillageAuto {
  /** An account is current and the device is unlocked. */
  arme: boolean;
  /** Another account re-arms the timers. */
  cle: string;
  /** The marker is removed; lock with this reason. */
  onVerrouiller: (raison: string, motif?: 'inactivite' | 'arriere-plan') => void;
  /** Both limits; 15 minutes unless given (a collaborator's session: 5). */
  limiteMs?: number;
  /** False in collaborator mode, which has its own session instead of the marker. */
  effacerMarqueur?: boolean;
}

export interface AccesCompte<C extends CompteCadre = CompteCadre> {
  /** Reads the accounts and the sign-in marker and decides the face. */
  demarrer: (ctx: Contexte) => Promise<EtatAccesInitial<C>>;
  /** Lock by hand: removes the sign-in marker and returns the reason to show. */
  verrouillerSession: () => string;
  PremierDemarrage: ComponentType<ProprietesPremierDemarrage<C>>;
  Verrouillage: ComponentType<ProprietesVerrouillage<C>>;
  /** Hook: inactivity and background timers, armed while `arme`. */
  useVerrouillageAuto: (options: OptionsVerrouillageAuto) => void;
}
