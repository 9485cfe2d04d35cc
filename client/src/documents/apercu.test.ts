import { describe, expect, it } from 'vitest';
import { lignesParPage, nombrePages, pageApercu, tailleCadre, zoomAjuste, zoomPas, type ModeZoom } from './apercu';
import type { Orientation } from './geometrie';
import { contenuEssai } from './testDocuments';

const lignes = (n: number) => Array.from({ length: n }, (_, i) => [String(i + 1), '', '']);

describe('pagination', () => {
  it.each<[Orientation, number, number]>([
    ['portrait', 0, 1],
    ['portrait', 16, 1],
    ['portrait', 17, 2],
    ['landscape', 10, 1],
    ['landscape', 17, 2],
    ['landscape', 21, 3],
  ])('%s with %i rows → %i pages', (o, n, pages) => {
    expect(nombrePages(n, o)).toBe(pages);
  });

  it('cuts 17 portrait rows into 16 and 1, the last page marked, styles kept with their rows', () => {
    const c = contenuEssai({ lignes: lignes(17), alignementsCellules: lignes(17).map((_, i) => [{ h: i === 16 ? 'right' : 'left' }]) });
    expect(lignesParPage('portrait')).toBe(16);
    const premiere = pageApercu(c, 'portrait', 0);
    const seconde = pageApercu(c, 'portrait', 1);
    expect([premiere.lignes.length, premiere.derniere]).toEqual([16, false]);
    expect([seconde.debut, seconde.lignes, seconde.derniere]).toEqual([16, [['17', '', '']], true]);
    expect(seconde.styles).toEqual([[{ h: 'right' }]]);
    // Landscape: 10 and 7; a page past the end shows the last one.
    expect(pageApercu(c, 'landscape', 1).lignes).toHaveLength(7);
    expect(pageApercu(c, 'landscape', 5).debut).toBe(10);
  });
});

describe('zoom', () => {
  const large = { largeur: 1160, hauteur: 700 };
  it.each<[ModeZoom, number, { largeur: number; hauteur: number }, Orientation, number, number | null]>([
    // Width: never above 1; the stage less 20 px over the page width, to 4 decimals.
    ['width', 0.5, large, 'portrait', 1123, 1],
    ['width', 1, { largeur: 520, hauteur: 700 }, 'portrait', 1123, 0.6297],
    ['width', 1, { largeur: 520, hauteur: 700 }, 'landscape', 794, 0.4452],
    // Page: also the height, against the taller of the page and the drawn sheet.
    ['page', 1, large, 'portrait', 1123, 0.6055],
    ['page', 1, large, 'portrait', 2000, 0.34],
    // Usable sizes never under 240 px, the zoom never under 20 %.
    ['width', 1, { largeur: 100, hauteur: 100 }, 'landscape', 794, 0.2137],
    ['page', 1, { largeur: 100, hauteur: 100 }, 'portrait', 6000, 0.2],
    // A change of 0.004 or less is not applied; manual mode never fits.
    ['width', 0.6317, { largeur: 520, hauteur: 700 }, 'portrait', 1123, null],
    ['manual', 1.36, { largeur: 520, hauteur: 700 }, 'portrait', 1123, null],
  ])('%s from %f in %j, %s, sheet %i px → %s', (mode, zoom, scene, o, hauteur, attendu) => {
    expect(zoomAjuste(mode, zoom, scene, o, hauteur)).toBe(attendu);
  });

  it('steps by 0.12 within 20 % and 200 %', () => {
    expect(zoomPas(zoomPas(zoomPas(1, 1), 1), 1)).toBe(1.36);
    expect(zoomPas(0.25, -1)).toBe(0.2);
    expect(zoomPas(1.95, 1)).toBe(2);
    expect(zoomPas(0.6297, -1)).toBe(0.51);
  });

  it('frames the scaled sheet in whole pixels', () => {
    expect(tailleCadre('portrait', 0, 0.5)).toEqual({ largeur: 397, hauteur: 562 });
    expect(tailleCadre('landscape', 900, 0.333)).toEqual({ largeur: 374, hauteur: 300 });
  });
});
