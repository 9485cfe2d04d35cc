/**
 * A4 page geometry of both orientations, the paddings of the three table
 * densities and the sizes that follow from them. Pure constants and
 * functions: the PDF, the print page and the preview all read them here.
 */
import { estDensite, type Densite, type Orientation, type StyleCellule } from './orientation';

export * from './orientation';

export interface GeometriePage {
  largeurPt: number;
  hauteurPt: number;
  /** Width of the content area: the page less two 28-point margins, rounded. */
  largeurUtilePt: number;
  margePt: number;
  /** Page margin of the HTML print page, in millimetres. */
  margeCssMm: number;
  /** Most columns of a list statement. */
  maxColonnes: number;
  /** Most field columns of a blank form. */
  maxChampsVierge: number;
  taillePolicePt: number;
}

const GEOMETRIES: Readonly<Record<Orientation, Readonly<GeometriePage>>> = {
  portrait: {
    largeurPt: 595.28,
    hauteurPt: 841.89,
    largeurUtilePt: 539,
    margePt: 28,
    margeCssMm: 12,
    maxColonnes: 6,
    maxChampsVierge: 5,
    taillePolicePt: 9,
  },
  landscape: {
    largeurPt: 841.89,
    hauteurPt: 595.28,
    largeurUtilePt: 786,
    margePt: 28,
    margeCssMm: 10,
    maxColonnes: 9,
    maxChampsVierge: 8,
    taillePolicePt: 8.5,
  },
};

export function geometriePage(orientation: Orientation): Readonly<GeometriePage> {
  return GEOMETRIES[orientation];
}

interface PaddingDensite {
  /** Screen and HTML padding, vertical then horizontal. */
  css: string;
  /** PDF padding in points. */
  pdfH: number;
  pdfV: number;
}

export const PADDINGS_DENSITE: Readonly<Record<Densite, Readonly<PaddingDensite>>> = {
  compact: { css: '6px 9px', pdfH: 3.5, pdfV: 3 },
  normal: { css: '10px 12px', pdfH: 5, pdfV: 4.8 },
  confort: { css: '14px 16px', pdfH: 7.5, pdfV: 7.2 },
};

/** A density read from anywhere: an absent or unknown value is "normal". */
export function densiteOuNormale(valeur: unknown): Densite {
  return estDensite(valeur) ? valeur : 'normal';
}

/** Table text size of the PDF: smaller when many columns share the width. */
export function taillePoliceTableau(colonnes: number, orientation: Orientation): number {
  const n = Math.max(1, colonnes);
  if (orientation === 'landscape') return n >= 8 ? 8 : 8.5;
  return n >= 6 ? 8.2 : 9;
}

/** Cell padding of the whole PDF table; portrait is half a point tighter, never under 3.5. */
export function paddingTableauPdf(densite: unknown, orientation: Orientation): { h: number; v: number } {
  const p = PADDINGS_DENSITE[densiteOuNormale(densite)];
  const h = orientation === 'landscape' ? p.pdfH : Math.max(3.5, p.pdfH - 0.5);
  return { h, v: p.pdfV };
}

/**
 * Room a cell's vertical alignment adds around its text in the PDF (the
 * engine aligns every cell at the top): "top" pushes the next rule down,
 * "bottom" pushes the text down, "middle" adds room only when comfortable.
 */
export function margeSupplementaire(style: Readonly<StyleCellule>): { dessus: number; dessous: number } {
  const s = style.pad === 'confort' ? 4 : style.pad === 'compact' ? 1.5 : 2.5;
  if (style.v === 'top') return { dessus: 0, dessous: 2 * s };
  if (style.v === 'bottom') return { dessus: 2 * s, dessous: 0 };
  if (style.v === 'middle' && style.pad === 'confort') return { dessus: s, dessous: s };
  return { dessus: 0, dessous: 0 };
}

/**
 * Widths of the table's columns in points: the given widths when there is
 * exactly one per column ("34%" of the content width, or "*" for an equal
 * share of what is left), else equal shares.
 */
export function largeursColonnesPt(largeurs: readonly string[] | undefined, colonnes: number, largeurUtile: number): number[] {
  const n = Math.max(1, colonnes);
  if (largeurs?.length !== n) return Array.from({ length: n }, () => largeurUtile / n);
  const fixes = largeurs.map((l) => (l.endsWith('%') ? (Number.parseFloat(l) / 100) * largeurUtile : null));
  const pris = fixes.reduce<number>((s, l) => s + (l ?? 0), 0);
  const etoiles = fixes.filter((l) => l === null).length;
  const part = etoiles === 0 ? 0 : Math.max(0, largeurUtile - pris) / etoiles;
  return fixes.map((l) => l ?? part);
}
