/**
 * Fits a one-line title into its box: first smaller type down to 11.2 px,
 * then tighter letter spacing, then smaller type down to the minimum; only
 * after that may the text be cut.
 */

export interface OptionsAjustement {
  minPx?: number;
  maxPx?: number;
  minLetterSpacingEm?: number;
}

/** Below this size the spacing is tightened before the type shrinks further. */
const TAILLE_AVANT_ESPACEMENT_PX = 11.2;
const PAS_TAILLE_PX = 0.4;
const PAS_ESPACEMENT_EM = 0.005;
const PAS_TAILLE_FIN_PX = 0.3;
const ESSAIS_MAX = 60;
/** A box narrower than this is not laid out yet (or hidden): leave it alone. */
const LARGEUR_UTILE_MIN_PX = 40;

const arrondi = (valeur: number, decimales: number): number => Number(valeur.toFixed(decimales));

export function ajusterTitre(element: HTMLElement, options: OptionsAjustement = {}): void {
  const { minPx = 10, maxPx = 17, minLetterSpacingEm = -0.04 } = options;
  let taille = maxPx;
  let espacement = 0;
  element.style.fontSize = `${taille}px`;
  element.style.letterSpacing = '';
  const largeur = element.clientWidth;
  if (largeur === 0 || largeur < LARGEUR_UTILE_MIN_PX) return;

  const plancher = Math.max(minPx, TAILLE_AVANT_ESPACEMENT_PX);
  for (let essai = 0; essai < ESSAIS_MAX && element.scrollWidth > largeur + 0.5; essai += 1) {
    if (taille > plancher) {
      taille = Math.max(plancher, arrondi(taille - PAS_TAILLE_PX, 2));
    } else if (espacement > minLetterSpacingEm) {
      espacement = Math.max(minLetterSpacingEm, arrondi(espacement - PAS_ESPACEMENT_EM, 3));
    } else if (taille > minPx) {
      taille = Math.max(minPx, arrondi(taille - PAS_TAILLE_FIN_PX, 2));
    } else {
      return;
    }
    element.style.fontSize = `${taille}px`;
    element.style.letterSpacing = espacement === 0 ? '' : `${espacement}em`;
  }
}

/** Undoes a fitting: the stylesheet's size and spacing apply again. */
export function effacerAjustement(element: HTMLElement): void {
  element.style.fontSize = '';
  element.style.letterSpacing = '';
}
