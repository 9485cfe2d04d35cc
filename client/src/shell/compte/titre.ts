/** A screen heading fitted into its width, again whenever the window is resized. */
import type { RefObject } from 'preact';
import { useEffect } from 'preact/hooks';
import { ajusterTitre, type OptionsAjustement } from '../ajustementTitre';

export { ajusterTitre };

export type OptionsTitre = OptionsAjustement;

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
