/**
 * The account last signed in on this device, so the lock screen opens on it.
 * Kept in localStorage (it outlives the session, unlike the sign-in marker);
 * an id only, nothing secret.
 */
import { ecrireStockage, lireStockage } from '../stockage';

export const CLE_DERNIER_COMPTE = 'kestor-dernier-compte';

export function lireDernierCompte(): string | null {
  return lireStockage(CLE_DERNIER_COMPTE);
}

export function noterDernierCompte(idCompte: string): void {
  ecrireStockage(CLE_DERNIER_COMPTE, idCompte);
}
