import { describe, expect, it } from 'vitest';
import {
  geometriePage,
  largeursColonnesPt,
  libelleCourtOrientation,
  libelleOrientation,
  libellePageOrientation,
  margeSupplementaire,
  paddingTableauPdf,
  taillePoliceTableau,
  type Orientation,
  type StyleCellule,
} from './geometrie';

describe('page geometry', () => {
  it.each([
    ['portrait', 595.28, 841.89, 539, 12, 6, 5, 9],
    ['landscape', 841.89, 595.28, 786, 10, 9, 8, 8.5],
  ] as const)('%s', (o, largeur, hauteur, utile, margeCss, maxColonnes, maxVierge, police) => {
    const g = geometriePage(o);
    expect(g).toEqual({
      largeurPt: largeur,
      hauteurPt: hauteur,
      largeurUtilePt: utile,
      margePt: 28,
      margeCssMm: margeCss,
      maxColonnes,
      maxChampsVierge: maxVierge,
      taillePolicePt: police,
    });
    // The content width is the page less its two margins, rounded.
    expect(Math.round(g.largeurPt - 2 * g.margePt)).toBe(g.largeurUtilePt);
  });

  it.each([
    ['portrait', 'Portrait (A4 vertical)', 'Portrait', 'A4 Portrait'],
    ['landscape', 'Paysage (A4 horizontal)', 'Paysage', 'A4 Paysage'],
  ] as const)('labels of %s', (o, long, court, page) => {
    expect([libelleOrientation(o), libelleCourtOrientation(o), libellePageOrientation(o)]).toEqual([long, court, page]);
  });
});

describe('table text size by column count', () => {
  it.each<[Orientation, number, number]>([
    ['landscape', 11, 8],
    ['landscape', 8, 8],
    ['landscape', 7, 8.5],
    ['landscape', 1, 8.5],
    ['portrait', 8, 8.2],
    ['portrait', 6, 8.2],
    ['portrait', 5, 9],
    ['portrait', 0, 9],
  ])('%s with %i columns → %f pt', (o, n, taille) => {
    expect(taillePoliceTableau(n, o)).toBe(taille);
  });
});

describe('PDF cell padding by density', () => {
  it.each<[unknown, Orientation, number, number]>([
    ['compact', 'landscape', 3.5, 3],
    ['normal', 'landscape', 5, 4.8],
    ['confort', 'landscape', 7.5, 7.2],
    ['compact', 'portrait', 3.5, 3],
    ['normal', 'portrait', 4.5, 4.8],
    ['confort', 'portrait', 7, 7.2],
    [undefined, 'portrait', 4.5, 4.8],
    ['large', 'landscape', 5, 4.8],
  ])('%s in %s → h %f, v %f', (densite, o, h, v) => {
    expect(paddingTableauPdf(densite, o)).toEqual({ h, v });
  });
});

describe('extra room from a cell style', () => {
  it.each<[StyleCellule, number, number]>([
    [{ v: 'bottom', pad: 'compact' }, 3, 0],
    [{ v: 'top', pad: 'compact' }, 0, 3],
    [{ v: 'top', pad: 'normal' }, 0, 5],
    [{ v: 'bottom', pad: 'confort' }, 8, 0],
    [{ v: 'middle', pad: 'confort' }, 4, 4],
    [{ v: 'middle', pad: 'normal' }, 0, 0],
    [{ v: 'middle', pad: 'compact' }, 0, 0],
    [{ h: 'right' }, 0, 0],
  ])('%j → %f above, %f below', (style, dessus, dessous) => {
    expect(margeSupplementaire(style)).toEqual({ dessus, dessous });
  });
});

describe('column widths', () => {
  it.each<[string[] | undefined, number, number[]]>([
    [['34%', '66%'], 2, [183.26, 355.74]],
    [['19%', '31%', '19%', '31%'], 4, [102.41, 167.09, 102.41, 167.09]],
    [['50%', '*', '*'], 3, [269.5, 134.75, 134.75]],
    // One entry more or fewer than the columns: equal shares.
    [['34%', '66%', '10%'], 2, [269.5, 269.5]],
    [['100%'], 2, [269.5, 269.5]],
    [undefined, 4, [134.75, 134.75, 134.75, 134.75]],
  ])('%j for %i columns', (largeurs, n, attendu) => {
    const calcule = largeursColonnesPt(largeurs, n, 539);
    expect(calcule.map((l) => Math.round(l * 100) / 100)).toEqual(attendu);
  });
});
