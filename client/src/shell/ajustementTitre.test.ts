import { describe, expect, it } from 'vitest';
import { ajusterTitre, effacerAjustement, etapesAjustement } from './ajustementTitre';

/**
 * A title whose text width follows its font size and letter spacing, as a
 * browser would lay it out: `caracteres` glyphs of 0.6 em each.
 */
function titre(largeur: number, caracteres: number, lectures = { n: 0 }): HTMLElement {
  const element = document.createElement('span');
  Object.defineProperty(element, 'clientWidth', { get: () => largeur });
  Object.defineProperty(element, 'scrollWidth', {
    get: () => {
      lectures.n += 1;
      const taille = Number.parseFloat(element.style.fontSize) || 16;
      const espacement = Number.parseFloat(element.style.letterSpacing) || 0;
      return Math.ceil(caracteres * taille * (0.6 + espacement));
    },
  });
  return element;
}

const taille = (e: HTMLElement) => Number.parseFloat(e.style.fontSize);
const espacement = (e: HTMLElement) => Number.parseFloat(e.style.letterSpacing || '0');

describe('ajusterTitre', () => {
  it('laisse la taille maximale à un titre qui tient', () => {
    const e = titre(300, 14);
    ajusterTitre(e, { minPx: 10, maxPx: 16.5 });
    expect(taille(e)).toBe(16.5);
    expect(e.style.letterSpacing).toBe('');
  });

  it('réduit d’abord la taille, jusqu’à 11,2 px au plus bas', () => {
    const e = titre(150, 20); // fits at 12.5 px
    ajusterTitre(e, { minPx: 10, maxPx: 16.5 });
    expect(taille(e)).toBeGreaterThanOrEqual(11.2);
    expect(taille(e)).toBeLessThanOrEqual(12.5);
    expect(e.style.letterSpacing).toBe('');
  });

  it('puis resserre l’espacement jusqu’à −0,04 em, puis réduit jusqu’à 10 px', () => {
    const moyen = titre(128, 20); // 11.2 px is too wide, tighter spacing fits
    ajusterTitre(moyen, { minPx: 10, maxPx: 16.5 });
    expect(taille(moyen)).toBe(11.2);
    expect(espacement(moyen)).toBeLessThan(0);
    expect(espacement(moyen)).toBeGreaterThanOrEqual(-0.04);

    const long = titre(110, 20);
    ajusterTitre(long, { minPx: 10, maxPx: 16.5 });
    expect(espacement(long)).toBe(-0.04);
    expect(taille(long)).toBeLessThan(11.2);
    expect(taille(long)).toBeGreaterThanOrEqual(10);
  });

  it('s’arrête à 10 px et −0,04 em pour un titre trop long, qui sera coupé', () => {
    const e = titre(60, 40);
    ajusterTitre(e, { minPx: 10, maxPx: 16.5 });
    expect(taille(e)).toBe(10);
    expect(espacement(e)).toBe(-0.04);
  });

  it('ne fait rien pour une boîte de moins de 40 px ou vide', () => {
    for (const largeur of [0, 39]) {
      const e = titre(largeur, 30);
      ajusterTitre(e);
      expect(taille(e)).toBe(17);
    }
  });

  it('choisit la première étape qui tient, en quelques mesures seulement', () => {
    // Each width read lays the page out: stepping through up to 60 sizes would cost as many layouts.
    for (const options of [{ minPx: 10, maxPx: 16.5 }, { minPx: 14, maxPx: 20 }]) {
      const etapes = etapesAjustement(options);
      for (const caracteres of [8, 14, 20, 30, 40]) {
        for (let largeur = 40; largeur <= 400; largeur += 7) {
          const lectures = { n: 0 };
          const e = titre(largeur, caracteres, lectures);
          ajusterTitre(e, options);
          const attendue = etapes.find((etape) => Math.ceil(caracteres * etape.taille * (0.6 + etape.espacement)) <= largeur + 0.5);
          const etape = attendue ?? etapes[etapes.length - 1];
          expect([taille(e), espacement(e)], `${caracteres} car. dans ${largeur} px`).toEqual([etape?.taille, etape?.espacement]);
          expect(lectures.n).toBeLessThanOrEqual(8);
        }
      }
    }
  });

  it('effacerAjustement rend la main à la feuille de style', () => {
    const e = titre(60, 40);
    ajusterTitre(e);
    effacerAjustement(e);
    expect(e.style.fontSize).toBe('');
    expect(e.style.letterSpacing).toBe('');
  });
});
