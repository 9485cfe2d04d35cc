/**
 * Orientations, densities and cell alignments: the small vocabulary that the
 * module screen needs at start-up. Page sizes and the rest of the layout
 * live in the geometry module, loaded with the documents themselves.
 */

export type Orientation = 'portrait' | 'landscape';
export type Densite = 'compact' | 'normal' | 'confort';
export type AlignementH = 'left' | 'center' | 'right';
export type AlignementV = 'top' | 'middle' | 'bottom';

/** A cell's own style; an absent member is inherited from its column, then from the table. */
export interface StyleCellule {
  h?: AlignementH;
  v?: AlignementV;
  pad?: Densite;
}

/** A style with every member resolved. */
export type StyleResolu = Required<StyleCellule>;

export const ORIENTATIONS: readonly Orientation[] = ['portrait', 'landscape'];
export const DENSITES: readonly Densite[] = ['compact', 'normal', 'confort'];
export const ALIGNEMENTS_H: readonly AlignementH[] = ['left', 'center', 'right'];
export const ALIGNEMENTS_V: readonly AlignementV[] = ['top', 'middle', 'bottom'];

export function estOrientation(valeur: unknown): valeur is Orientation {
  return valeur === 'portrait' || valeur === 'landscape';
}

export function estDensite(valeur: unknown): valeur is Densite {
  return valeur === 'compact' || valeur === 'normal' || valeur === 'confort';
}

/** "Paysage (A4 horizontal)" or "Portrait (A4 vertical)". */
export function libelleOrientation(orientation: Orientation): string {
  return orientation === 'landscape' ? 'Paysage (A4 horizontal)' : 'Portrait (A4 vertical)';
}

/** "Paysage" or "Portrait". */
export function libelleCourtOrientation(orientation: Orientation): string {
  return orientation === 'landscape' ? 'Paysage' : 'Portrait';
}

/** "A4 Paysage" or "A4 Portrait", as printed in the footers. */
export function libellePageOrientation(orientation: Orientation): string {
  return `A4 ${libelleCourtOrientation(orientation)}`;
}
