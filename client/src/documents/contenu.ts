/**
 * The flat description of a tabular A4 document. Record sheets, list
 * statements and blank forms fill it; the PDF, the print page and the
 * preview are all drawn from it, so the three always agree.
 */
import type { ProfilOrganisation } from '../records/profil';
import type { AlignementH, Densite, Orientation, StyleCellule } from './geometrie';

export interface ContenuDocument {
  titre: string;
  /** Printed as "Réf. : …" when not empty. */
  reference?: string;
  /** "JJ/MM/AAAA". */
  dateDocument: string;
  structure: ProfilOrganisation;
  entetes: string[];
  /** Body cells, already formatted; a cell may hold line breaks. */
  lignes: string[][];
  /** A closing totals row, one cell per column. */
  ligneTotaux?: string[];
  /** Default horizontal alignment per column; also aligns the totals row. */
  alignements?: AlignementH[];
  /** Resolved style of each heading cell. */
  alignementsEntetes?: StyleCellule[];
  /** Resolved style of each body cell, per row then per column. */
  alignementsCellules?: StyleCellule[][];
  densiteTableau?: Densite;
  /** "34%" or "*", used only with exactly one entry per heading. */
  largeursColonnes?: string[];
  signable: boolean;
  orientation?: Orientation;
}

export const BLEU = '#1D3F91';
export const OR = '#E8A808';
export const ENCRE = '#111318';
export const GRIS_BORD = '#64748B';
export const GRIS_REGLE = '#94A3B8';
export const FOND_ALTERNE = '#F8FAFC';
export const FOND_TOTAUX = '#E4E7EC';

/** Share of the colour band drawn in navy, the rest in gold. */
export const PART_BANDE_BLEUE = 0.74;

/** The letterhead's lines: the organisation's name and its levels, empty ones left out. */
export function lignesEnTete(structure: ProfilOrganisation): string[] {
  return [structure.nomOrganisme, ...structure.niveaux].filter((l) => l.trim() !== '');
}

/** The block printed top right: mentions, reference and date, each when present. */
export function lignesBlocDroit(contenu: ContenuDocument): string[] {
  const lignes: string[] = [];
  if (contenu.structure.mentionsDroite.trim() !== '') lignes.push(contenu.structure.mentionsDroite);
  if ((contenu.reference ?? '') !== '') lignes.push(`Réf. : ${contenu.reference ?? ''}`);
  lignes.push(`Date : ${contenu.dateDocument}`);
  return lignes;
}

export function villeSignature(structure: ProfilOrganisation): string {
  return structure.villeSignature.trim() === '' ? '________' : structure.villeSignature;
}

export function fonctionSignataire(structure: ProfilOrganisation): string {
  return structure.signataireFonction.trim() === '' ? 'Le Responsable' : structure.signataireFonction;
}

/** Title and name of the signatory on one line, or "" when both are empty. */
export function nomSignataire(structure: ProfilOrganisation): string {
  return [structure.signataireTitre.trim(), structure.signataireNom.trim()].filter((t) => t !== '').join(' ');
}

export interface ImagesSignature {
  signature?: string;
  cachet?: string;
}

/** The signature and stamp images that are switched on and present. */
export function imagesSignature(structure: ProfilOrganisation): ImagesSignature {
  const images: ImagesSignature = {};
  if (structure.apposerSignature && (structure.signatureDataUrl ?? '') !== '') images.signature = structure.signatureDataUrl ?? '';
  if (structure.apposerCachet && (structure.cachetDataUrl ?? '') !== '') images.cachet = structure.cachetDataUrl ?? '';
  return images;
}

export function logoAffiche(structure: ProfilOrganisation): string | undefined {
  return structure.afficherLogo && (structure.logoDataUrl ?? '') !== '' ? structure.logoDataUrl : undefined;
}

/** The title in capitals, as every rendering prints it. */
export function titreMajuscules(titre: string): string {
  return titre.toLocaleUpperCase('fr-FR');
}
