/**
 * Fits a one-line heading into its width: first a smaller font, then tighter
 * letter spacing, then smaller again; only then is it cut.
 */
import type { RefObject } from 'preact';
import { useEffect } from 'preact/hooks';

export interface OptionsTitre {
  minPx?: number | undefined;
  maxPx?: number | undefined;
  minLetterSpacingEm?: number | undefined;
}

const arrondi = (valeur: number, decimales: number) => Number(valeur.toFixed(decimales));

export function ajusterTitre(element: HTMLElement, options: OptionsTitre = {}): void {
  const { minPx = 10, maxPx = 17, minLetterSpacingEm = -0.04 } = options;
  element.style.fontSize = `${maxPx}px`;
  element.style.letterSpacing = '';
  const largeur = element.clientWidth;
  if (largeur < 40) return;
  const palier = Math.max(minPx, 11.2);
  let taille = maxPx;
  let espacement = 0;
  for (let tour = 0; tour < 60 && element.scrollWidth > largeur + 0.5; tour += 1) {
    if (taille > palier) {
      taille = Math.max(palier, arrondi(taille - 0.4, 2));
      element.style.fontSize = `${taille}px`;
    } else if (espacement > minLetterSpacingEm) {
      espacement = Math.max(minLetterSpacingEm, arrondi(espacement - 0.005, 3));
      element.style.letterSpacing = `${espacement}em`;
    } else if (taille > minPx) {
      taille = Math.max(minPx, arrondi(taille - 0.3, 2));
      element.style.fontSize = `${taille}px`;
    } else {
      return;
    }
  }
}

/** Fits the element now and again on every window resize. */
export function useTitreAjuste(ref: RefObject<HTMLElement | null>, options: OptionsTitre): void {
  const { minPx, maxPx, minLetterSpacingEm } = options;
  useEffect(() => {
    const ajuster = () => {
      if (ref.current !== null) ajusterTitre(ref.current, { minPx, maxPx, minLetterSpacingEm });
    };
    ajuster();
    window.addEventListener('resize', ajuster);
    return () => {
      window.removeEventListener('resize', ajuster);
    };
  }, [ref, minPx, maxPx, minLetterSpacingEm]);
}
