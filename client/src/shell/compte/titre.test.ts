import { describe, expect, it } from 'vitest';
import { ajusterTitre } from './titre';

/**
 * An element without a layout engine: its text is `lettres` characters of
 * 0.6 em each plus the letter spacing, in a box `largeur` pixels wide.
 */
function titre(lettres: number, largeur: number): HTMLElement {
  const element = document.createElement('h1');
  const px = (valeur: string) => Number.parseFloat(valeur) || 0;
  Object.defineProperty(element, 'clientWidth', { get: () => largeur, configurable: true });
  Object.defineProperty(element, 'scrollWidth', {
    get: () => {
      const taille = px(element.style.fontSize);
      return Math.ceil(lettres * taille * (0.6 + px(element.style.letterSpacing)));
    },
  });
  return element;
}

describe('title fitting', () => {
  it.each([
    // [case, letters, box width, options, font size, letter spacing]
    ['fits at the largest size', 14, 300, { minPx: 14, maxPx: 20 }, '20px', ''],
    ['shrinks by 0.4 px steps until it fits', 14, 150, { minPx: 14, maxPx: 20 }, '17.6px', ''],
    ['then tightens the spacing at the floor size', 14, 113, { minPx: 14, maxPx: 20 }, '14px', '-0.025em'],
    ['and is cut only when both are exhausted (lock screen: no size below 14 px)', 14, 60, { minPx: 14, maxPx: 20 }, '14px', '-0.04em'],
    ['header: 11.2 px, then spacing, then down to 10 px', 30, 180, { minPx: 10, maxPx: 16.5 }, '10.6px', '-0.04em'],
    ['a box under 40 px is left at the largest size', 14, 30, { minPx: 14, maxPx: 20 }, '20px', ''],
  ])('%s', (_nom, lettres, largeur, options, taille, espacement) => {
    const element = titre(lettres, largeur);
    ajusterTitre(element, options);
    expect(element.style.fontSize).toBe(taille);
    expect(element.style.letterSpacing).toBe(espacement);
  });

  it('starts again from the largest size when the box grows', () => {
    const element = titre(14, 150);
    ajusterTitre(element, { minPx: 14, maxPx: 20 });
    Object.defineProperty(element, 'clientWidth', { get: () => 400 });
    ajusterTitre(element, { minPx: 14, maxPx: 20 });
    expect(element.style.fontSize).toBe('20px');
  });
});
