/** Pagination and zoom of the A4 preview: pure functions, so the rules can be tested on their own. */
import type { ContenuDocument } from './contenu';
import type { Orientation, StyleCellule } from './geometrie';

export const ZOOM_MIN = 0.2;
export const ZOOM_MAX = 2;
const PAS_ZOOM = 0.12;
/** A fit that moves the zoom by less than this is not applied (it would only make the sheet shimmer). */
const SEUIL_ZOOM = 0.004;
/** Room kept around the sheet inside the stage. */
const MARGE_SCENE_PX = 20;
const MIN_UTILE_PX = 240;

export type ModeZoom = 'width' | 'page' | 'manual';

/** The sheet in CSS pixels: A4 at 96 pixels per inch. */
export function taillePagePx(orientation: Orientation): { largeur: number; hauteur: number } {
  return orientation === 'landscape' ? { largeur: 1123, hauteur: 794 } : { largeur: 794, hauteur: 1123 };
}

export function lignesParPage(orientation: Orientation): number {
  return orientation === 'landscape' ? 10 : 16;
}

export function nombrePages(lignes: number, orientation: Orientation): number {
  return Math.max(1, Math.ceil(lignes / lignesParPage(orientation)));
}

export interface PageApercu {
  /** Index of the page's first row in the content. */
  debut: number;
  lignes: string[][];
  styles: (StyleCellule[] | undefined)[];
  derniere: boolean;
}

export function pageApercu(contenu: ContenuDocument, orientation: Orientation, page: number): PageApercu {
  const n = lignesParPage(orientation);
  const total = nombrePages(contenu.lignes.length, orientation);
  const p = Math.min(Math.max(0, page), total - 1);
  const debut = p * n;
  return {
    debut,
    lignes: contenu.lignes.slice(debut, debut + n),
    styles: contenu.lignes.slice(debut, debut + n).map((_, i) => contenu.alignementsCellules?.[debut + i]),
    derniere: p === total - 1,
  };
}

function borner(zoom: number): number {
  return Math.min(ZOOM_MAX, Math.max(ZOOM_MIN, zoom));
}

const quatreDecimales = (n: number) => Math.round(n * 10_000) / 10_000;

export interface Scene {
  /** Inner size of the stage. */
  largeur: number;
  hauteur: number;
}

/**
 * The zoom a fit mode asks for, or null when the zoom should stay (manual
 * mode, or a change too small to matter).
 */
export function zoomAjuste(mode: ModeZoom, zoom: number, scene: Scene, orientation: Orientation, hauteurFeuille: number): number | null {
  if (mode === 'manual') return null;
  const page = taillePagePx(orientation);
  const w = Math.max(MIN_UTILE_PX, scene.largeur - MARGE_SCENE_PX);
  const h = Math.max(MIN_UTILE_PX, scene.hauteur - MARGE_SCENE_PX);
  const hauteur = Math.max(page.hauteur, hauteurFeuille);
  const largeurSeule = quatreDecimales(w / page.largeur);
  const cible = borner(mode === 'width' ? Math.min(1, largeurSeule) : Math.min(1, largeurSeule, quatreDecimales(h / hauteur)));
  return Math.abs(cible - zoom) > SEUIL_ZOOM ? cible : null;
}

/** "+" or "−": a step of 0.12, kept to three decimals, within the bounds. */
export function zoomPas(zoom: number, sens: 1 | -1): number {
  return borner(Math.round((zoom + sens * PAS_ZOOM) * 1000) / 1000);
}

/** The frame around the scaled sheet, in whole pixels. */
export function tailleCadre(orientation: Orientation, hauteurFeuille: number, zoom: number): { largeur: number; hauteur: number } {
  const page = taillePagePx(orientation);
  return { largeur: Math.ceil(page.largeur * zoom), hauteur: Math.ceil(Math.max(page.hauteur, hauteurFeuille) * zoom) };
}
