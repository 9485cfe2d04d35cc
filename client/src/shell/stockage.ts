/**
 * Guarded access to the browser's storage. Storage may be refused (private
 * mode, full quota, a sandboxed frame): every failure is swallowed and the
 * caller falls back to its defaults, as the conventions require.
 */

type Zone = 'local' | 'session';

function zone(nom: Zone): Storage | null {
  try {
    return nom === 'local' ? window.localStorage : window.sessionStorage;
  } catch {
    return null;
  }
}

/** The stored text, or null when absent or unreadable. */
export function lireStockage(cle: string, nom: Zone = 'local'): string | null {
  try {
    return zone(nom)?.getItem(cle) ?? null;
  } catch {
    return null;
  }
}

/** Writes a text; a refused write is ignored. */
export function ecrireStockage(cle: string, valeur: string, nom: Zone = 'local'): void {
  try {
    zone(nom)?.setItem(cle, valeur);
  } catch {
    // Storage refused: the value stays applied for this run only.
  }
}

export function retirerStockage(cle: string, nom: Zone = 'local'): void {
  try {
    zone(nom)?.removeItem(cle);
  } catch {
    // Storage refused: nothing to remove.
  }
}

/** A per-account key: the base key, a hyphen and the account id; null without an account. */
export function cleParCompte(base: string, compteId: string | null | undefined): string | null {
  return compteId === null || compteId === undefined || compteId === '' ? null : `${base}-${compteId}`;
}
