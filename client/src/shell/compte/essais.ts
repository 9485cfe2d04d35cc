/**
 * Brake on wrong PINs of the lock screen: a six-digit PIN must not be open to
 * guessing as fast as the hash allows. The first five consecutive wrong PINs
 * cost nothing more than their hash; from the sixth on, each one makes the
 * next try wait one second more than the previous one, at most ten seconds.
 *
 * The count belongs to the device, not to an account: switching accounts
 * does not reset it. Only a PIN checked against a hash and found wrong
 * counts; a correct PIN resets it. The count and the end of the running wait
 * are kept in localStorage, so a page reload does not lift the brake; when
 * storage is refused the brake lives in memory for the page's lifetime.
 */
import { ecrireStockage, lireStockage, retirerStockage } from '../stockage';

export const CLE_ESSAIS_PIN = 'kestor-essais-pin';

/** Wrong PINs in a row that cost no wait. */
export const ECHECS_SANS_ATTENTE = 5;
/** Each failure beyond the free ones adds this much wait. */
export const PAS_ATTENTE_MS = 1000;
export const ATTENTE_MAX_MS = 10_000;

export interface EtatEssais {
  /** Consecutive wrong PINs on this device. */
  echecs: number;
  /** Instant (ms since the epoch) before which no try is accepted; 0 for none. */
  bloqueJusqua: number;
}

const AUCUN: EtatEssais = { echecs: 0, bloqueJusqua: 0 };

/** The wait imposed after `echecs` consecutive wrong PINs: 6th → 1 s, 7th → 2 s, … 15th and later → 10 s. */
export function attenteApresEchecs(echecs: number): number {
  const auDela = echecs - ECHECS_SANS_ATTENTE;
  return auDela <= 0 ? 0 : Math.min(auDela * PAS_ATTENTE_MS, ATTENTE_MAX_MS);
}

export const DEBUT_MESSAGE_ATTENTE = "Trop d'essais incorrects. Nouvel essai possible dans ";

/** The whole seconds shown for a running wait: rounded up, so 1 ms left still says 1 s. */
export function secondesAttente(restantMs: number): number {
  return Math.ceil(restantMs / 1000);
}

/** The French message of a running wait. */
export function messageAttente(restantMs: number): string {
  return `${DEBUT_MESSAGE_ATTENTE}${secondesAttente(restantMs)} s.`;
}

function entierNaturel(v: unknown): v is number {
  return typeof v === 'number' && Number.isSafeInteger(v) && v >= 0;
}

/** A stored state, or null when the text is not one. */
export function lireEtatEssais(brut: string | null): EtatEssais | null {
  if (brut === null) return null;
  let v: unknown;
  try {
    v = JSON.parse(brut);
  } catch {
    return null;
  }
  if (typeof v !== 'object' || v === null) return null;
  const { echecs, bloqueJusqua } = v as Record<string, unknown>;
  return entierNaturel(echecs) && entierNaturel(bloqueJusqua) ? { echecs, bloqueJusqua } : null;
}

export interface FreinEssais {
  /** Milliseconds before the next try is accepted; 0 when a try may go now. */
  attente(): number;
  /** A PIN was checked and found wrong; returns the wait it imposes (ms). */
  echec(): number;
  /** A PIN was right: the count starts again from zero. */
  reussite(): void;
  /** The current state (tests, diagnostics). */
  etat(): EtatEssais;
}

/**
 * A brake reading and writing the device's stored state on each call, with
 * `maintenant` as its clock (ms since the epoch). Its memory copy takes over
 * when storage is refused, and the stronger of the two counts when they differ
 * (a write refused after a read that worked).
 */
export function creerFreinEssais(maintenant: () => number = Date.now): FreinEssais {
  let memoire: EtatEssais = AUCUN;

  const garder = (etat: EtatEssais) => {
    memoire = etat;
    ecrireStockage(CLE_ESSAIS_PIN, JSON.stringify(etat));
  };

  const lire = (): EtatEssais => {
    const stocke = lireEtatEssais(lireStockage(CLE_ESSAIS_PIN));
    let etat =
      stocke === null
        ? memoire
        : { echecs: Math.max(stocke.echecs, memoire.echecs), bloqueJusqua: Math.max(stocke.bloqueJusqua, memoire.bloqueJusqua) };
    // A wait never lasts longer than the count justifies, counted from now:
    // a clock set back, or a stored instant far ahead, cannot lock the device
    // for longer (the end is moved, so the countdown still runs).
    const plafond = maintenant() + attenteApresEchecs(etat.echecs);
    if (etat.bloqueJusqua > plafond) {
      etat = { ...etat, bloqueJusqua: plafond };
      garder(etat);
    }
    memoire = etat;
    return etat;
  };

  return {
    attente() {
      return Math.max(0, lire().bloqueJusqua - maintenant());
    },
    echec() {
      const echecs = lire().echecs + 1;
      const attente = attenteApresEchecs(echecs);
      garder({ echecs, bloqueJusqua: attente > 0 ? maintenant() + attente : 0 });
      return attente;
    },
    reussite() {
      memoire = AUCUN;
      retirerStockage(CLE_ESSAIS_PIN);
    },
    etat() {
      return lire();
    },
  };
}

/** The device's brake, shared by every lock screen of this page. */
export const FREIN_APPAREIL: FreinEssais = creerFreinEssais(() => Date.now());
