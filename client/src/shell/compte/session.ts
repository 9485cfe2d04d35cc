/**
 * Sign-in marker and locking. The marker lives in sessionStorage, so a page
 * reload keeps the session and a new start of the application asks for the
 * PIN again.
 */
import { useEffect, useRef } from 'preact/hooks';

export const CLE_MARQUEUR_SESSION = 'kestor-session-uid';

export const LIMITE_INACTIVITE_MS = 15 * 60 * 1000;
export const INTERVALLE_VERIFICATION_MS = 15 * 1000;

export const RAISON_MANUELLE = 'Session verrouillée manuellement.';
export const RAISON_INACTIVITE = "Verrouillage automatique après 15 minutes d'inactivité.";
export const RAISON_ARRIERE_PLAN = 'Verrouillage automatique après 15 minutes en arrière-plan.';

// Storage may be refused (private mode, policy): the session then lasts as
// long as the page, which is the safe side.
function stockage(): Storage | null {
  try {
    return globalThis.sessionStorage;
  } catch {
    return null;
  }
}

export function lireMarqueurSession(): string | null {
  try {
    return stockage()?.getItem(CLE_MARQUEUR_SESSION) ?? null;
  } catch {
    return null;
  }
}

export function ecrireMarqueurSession(idCompte: string): void {
  try {
    stockage()?.setItem(CLE_MARQUEUR_SESSION, idCompte);
  } catch {
    // Ignored: see `stockage`.
  }
}

export function effacerMarqueurSession(): void {
  try {
    stockage()?.removeItem(CLE_MARQUEUR_SESSION);
  } catch {
    // Ignored: see `stockage`.
  }
}

/** Lock by hand: the marker goes, and the lock screen shows the returned reason. */
export function verrouillerSession(): string {
  effacerMarqueurSession();
  return RAISON_MANUELLE;
}

export type MotifVerrouillage = 'inactivite' | 'arriere-plan';

/**
 * The two auto-lock rules without any DOM, driven by the caller's events and
 * clock. Time spent hidden does not move the activity clock, so the periodic
 * check may still lock soon after the page comes back.
 */
export interface MinuterieVerrouillage {
  /** A pointer or key press. */
  activite(): void;
  /** The periodic check. */
  verifier(): MotifVerrouillage | null;
  /** The document became hidden. */
  masquer(): void;
  /** The document became visible again. */
  afficher(): MotifVerrouillage | null;
}

export function creerMinuterie(maintenant: () => number, limiteMs = LIMITE_INACTIVITE_MS): MinuterieVerrouillage {
  let derniereActivite = maintenant();
  let masqueLe: number | null = null;
  return {
    activite() {
      derniereActivite = maintenant();
    },
    verifier() {
      return maintenant() - derniereActivite >= limiteMs ? 'inactivite' : null;
    },
    masquer() {
      masqueLe = maintenant();
    },
    afficher() {
      const depuis = masqueLe;
      masqueLe = null;
      return depuis !== null && maintenant() - depuis >= limiteMs ? 'arriere-plan' : null;
    },
  };
}

export function raisonVerrouillage(motif: MotifVerrouillage): string {
  return motif === 'inactivite' ? RAISON_INACTIVITE : RAISON_ARRIERE_PLAN;
}

export interface OptionsVerrouillageAuto {
  /** True while an account is current and the device is unlocked. */
  arme: boolean;
  /** Changing it (another account) re-arms, which restarts the activity clock. */
  cle?: string | undefined;
  /** Called once per lock, after the marker was removed. */
  onVerrouiller: (raison: string, motif: MotifVerrouillage) => void;
  limiteMs?: number;
  /** When false the marker is left alone (collaborator mode has its own session). */
  effacerMarqueur?: boolean;
}

/** Auto-lock for the frame: arms the two rules while `arme` holds. */
export function useVerrouillageAuto(options: OptionsVerrouillageAuto): void {
  const { arme, cle, limiteMs = LIMITE_INACTIVITE_MS, effacerMarqueur = true } = options;
  const rappel = useRef(options.onVerrouiller);
  rappel.current = options.onVerrouiller;

  useEffect(() => {
    if (!arme) return undefined;
    const minuterie = creerMinuterie(() => Date.now(), limiteMs);
    let termine = false;
    const verrouiller = (motif: MotifVerrouillage | null) => {
      if (motif === null || termine) return;
      termine = true;
      if (effacerMarqueur) effacerMarqueurSession();
      rappel.current(raisonVerrouillage(motif), motif);
    };
    const surActivite = () => {
      minuterie.activite();
    };
    const surVisibilite = () => {
      if (document.visibilityState === 'hidden') minuterie.masquer();
      else verrouiller(minuterie.afficher());
    };
    // Capture phase: a screen that stops propagation still counts as input.
    window.addEventListener('pointerdown', surActivite, true);
    window.addEventListener('keydown', surActivite, true);
    document.addEventListener('visibilitychange', surVisibilite);
    const minuteur = window.setInterval(() => {
      verrouiller(minuterie.verifier());
    }, INTERVALLE_VERIFICATION_MS);
    return () => {
      termine = true;
      window.removeEventListener('pointerdown', surActivite, true);
      window.removeEventListener('keydown', surActivite, true);
      document.removeEventListener('visibilitychange', surVisibilite);
      window.clearInterval(minuteur);
    };
  }, [arme, cle, limiteMs, effacerMarqueur]);
}
