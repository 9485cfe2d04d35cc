/**
 * Light and dark themes: kept per device and per account in localStorage and
 * applied as `data-theme` on the root element.
 */
import { cleParCompte, ecrireStockage, lireStockage } from './stockage';

export type Theme = 'clair' | 'sombre';

/** Device-wide key; followed by "-" and an account id for that account's value. */
export const CLE_THEME = 'kestor-theme';

/**
 * The account's stored theme when it is exactly "clair" or "sombre"; else the
 * device-wide value when it is "sombre"; else "clair".
 */
export function lireTheme(compteId?: string | null): Theme {
  const cle = cleParCompte(CLE_THEME, compteId);
  if (cle !== null) {
    const propre = lireStockage(cle);
    if (propre === 'clair' || propre === 'sombre') return propre;
  }
  return lireStockage(CLE_THEME) === 'sombre' ? 'sombre' : 'clair';
}

/** Sets `data-theme` and remembers the theme for the device and, with an account, for it. */
export function appliquerTheme(theme: Theme, compteId?: string | null): void {
  document.documentElement.setAttribute('data-theme', theme);
  ecrireStockage(CLE_THEME, theme);
  const cle = cleParCompte(CLE_THEME, compteId);
  if (cle !== null) ecrireStockage(cle, theme);
}

export function basculerTheme(theme: Theme): Theme {
  return theme === 'clair' ? 'sombre' : 'clair';
}
