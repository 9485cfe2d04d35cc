/**
 * The alignment toolbar's logic: which cell or heading is the target, what a
 * button changes in the module's table layout settings, and which buttons
 * show as active. Pure; the module screen keeps the state and saves.
 */
import type { AlignementH, AlignementV, Densite, StyleCellule, StyleResolu } from './orientation';
import { avecDensite, avecStyleCellule, avecStyleColonne, LIGNE_ENTETE, resoudreStyle, type ReglagesTableau } from './preferences';

export type Portee = 'cellule' | 'colonne';

export interface CibleAlignement {
  /** The record's id, or "__header__" for a heading. */
  ligneId: string;
  colCle: string;
  estEntete: boolean;
  libelleCol: string;
  /** Row position in the visible list, from 1 (0 for a heading). */
  indexLigne: number;
}

/** One member a toolbar button sets. */
export type MembreStyle = { h: AlignementH } | { v: AlignementV } | { pad: Densite };

export function cibleEntete(colCle: string, libelleCol: string): CibleAlignement {
  return { ligneId: LIGNE_ENTETE, colCle, estEntete: true, libelleCol, indexLigne: 0 };
}

export function cibleCellule(ligneId: string, colCle: string, libelleCol: string, indexLigne: number): CibleAlignement {
  return { ligneId, colCle, estEntete: false, libelleCol, indexLigne };
}

/** "En-tête · Client", "Ligne 3 · Client", or the hint when nothing is chosen. */
export function libelleCible(cible: CibleAlignement | null): string {
  if (cible === null) return 'Cliquez sur une cellule du tableau';
  return cible.estEntete ? `En-tête · ${cible.libelleCol}` : `Ligne ${cible.indexLigne} · ${cible.libelleCol}`;
}

/**
 * The settings after a button: without a target only a padding acts, on the
 * whole table's density; with one, the column or the single cell takes the
 * member, as the scope says.
 */
export function appliquerMembre(
  reglages: ReglagesTableau,
  cible: CibleAlignement | null,
  portee: Portee,
  membre: MembreStyle,
): ReglagesTableau {
  if (cible === null) return 'pad' in membre ? avecDensite(reglages, membre.pad) : reglages;
  const style: StyleCellule = membre;
  return portee === 'colonne' ? avecStyleColonne(reglages, cible.colCle, style) : avecStyleCellule(reglages, cible.ligneId, cible.colCle, style);
}

/** The marks of the toolbar: the target's resolved style, or left, middle and the table's density. */
export function styleMarque(reglages: ReglagesTableau, cible: CibleAlignement | null, typeChamp: string): StyleResolu {
  if (cible === null) return { h: 'left', v: 'middle', pad: reglages.densiteGlobale };
  return resoudreStyle(reglages, cible.ligneId, cible.colCle, typeChamp);
}
