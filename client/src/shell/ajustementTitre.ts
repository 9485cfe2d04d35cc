/**
 * Fits a one-line title into its box: first smaller type down to 11.2 px,
 * then tighter letter spacing, then smaller type down to the minimum; only
 * after that may the text be cut.
 *
 * Every width read lays the page out again, and the lock screen fits its
 * title before its PIN field shows: the steps are therefore not tried one
 * after the other but searched, starting where the width ratio says the
 * title will fit, in a handful of reads instead of one per step.
 */

export interface OptionsAjustement {
  minPx?: number | undefined;
  maxPx?: number | undefined;
  minLetterSpacingEm?: number | undefined;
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

interface Etape {
  taille: number;
  espacement: number;
}

/** The steps from the largest size to the last one allowed, each narrower than the one before. */
export function etapesAjustement(options: OptionsAjustement = {}): Etape[] {
  const { minPx = 10, maxPx = 17, minLetterSpacingEm = -0.04 } = options;
  const plancher = Math.max(minPx, TAILLE_AVANT_ESPACEMENT_PX);
  let taille = maxPx;
  let espacement = 0;
  const etapes: Etape[] = [{ taille, espacement }];
  while (etapes.length <= ESSAIS_MAX) {
    if (taille > plancher) {
      taille = Math.max(plancher, arrondi(taille - PAS_TAILLE_PX, 2));
    } else if (espacement > minLetterSpacingEm) {
      espacement = Math.max(minLetterSpacingEm, arrondi(espacement - PAS_ESPACEMENT_EM, 3));
    } else if (taille > minPx) {
      taille = Math.max(minPx, arrondi(taille - PAS_TAILLE_FIN_PX, 2));
    } else {
      break;
    }
    etapes.push({ taille, espacement });
  }
  return etapes;
}

function appliquer(element: HTMLElement, etape: Etape): void {
  element.style.fontSize = `${etape.taille}px`;
  element.style.letterSpacing = etape.espacement === 0 ? '' : `${etape.espacement}em`;
}

/** Sets the first step at which the title fits, or the last step when none does. */
export function ajusterTitre(element: HTMLElement, options: OptionsAjustement = {}): void {
  const etapes = etapesAjustement(options);
  const premiere = etapes[0] as Etape;
  appliquer(element, premiere);
  const largeur = element.clientWidth;
  if (largeur === 0 || largeur < LARGEUR_UTILE_MIN_PX) return;
  const largeurTexte = element.scrollWidth;
  if (largeurTexte <= largeur + 0.5) return;

  const tient = (i: number): boolean => {
    appliquer(element, etapes[i] as Etape);
    return element.scrollWidth <= largeur + 0.5;
  };
  // Steps 1..n-1 are narrower and narrower, so "fits" holds from some step
  // on: look for the first one. The text's width follows its size, which
  // puts the first guess next to the answer.
  let bas = 1;
  let haut = etapes.length - 1;
  const visee = premiere.taille * (largeur / largeurTexte);
  let essai = etapes.findIndex((e, i) => i > 0 && e.taille <= visee);
  if (essai < 0) essai = Math.ceil((bas + haut) / 2);
  while (bas < haut) {
    if (tient(essai)) haut = essai;
    else bas = essai + 1;
    essai = Math.floor((bas + haut) / 2);
  }
  appliquer(element, etapes[haut] as Etape);
}

/** Undoes a fitting: the stylesheet's size and spacing apply again. */
export function effacerAjustement(element: HTMLElement): void {
  element.style.fontSize = '';
  element.style.letterSpacing = '';
}
