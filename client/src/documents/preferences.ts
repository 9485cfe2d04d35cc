/**
 * Device preferences that shape every module document: the orientation of
 * each kind of document, and per module the table density and the styles
 * given to whole columns or single cells. Both live in localStorage, are
 * shared by every account of the device, and read back as defaults whatever
 * is stored there.
 */
import { ecrireStockage, lireStockage, retirerStockage } from '../shell/stockage';
import { alignementParDefaut } from '../workspace/colonnes';
import {
  ALIGNEMENTS_H,
  ALIGNEMENTS_V,
  DENSITES,
  estDensite,
  estOrientation,
  type AlignementH,
  type AlignementV,
  type Densite,
  type Orientation,
  type StyleCellule,
  type StyleResolu,
} from './orientation';

// ---------------------------------------------------------------------------
// Orientation preferences

export type TypeDocument = 'fiche' | 'liste' | 'vierge' | 'contrat';

export interface PreferencesOrientation {
  fiche: Orientation;
  liste: Orientation;
  vierge: Orientation;
  contrat: Orientation;
  /** The orientation chosen last, for whichever kind. */
  derniere: Orientation;
}

export const CLE_ORIENTATION = 'kestor-doc-orientation-v1';

export function orientationRecommandee(type: TypeDocument): Orientation {
  return type === 'liste' || type === 'vierge' ? 'landscape' : 'portrait';
}

function orientationsParDefaut(): PreferencesOrientation {
  return { fiche: 'portrait', liste: 'landscape', vierge: 'landscape', contrat: 'portrait', derniere: 'portrait' };
}

function estObjet(valeur: unknown): valeur is Record<string, unknown> {
  return typeof valeur === 'object' && valeur !== null && !Array.isArray(valeur);
}

function lireJson(cle: string): unknown {
  const texte = lireStockage(cle);
  if (texte === null) return undefined;
  try {
    return JSON.parse(texte) as unknown;
  } catch {
    return undefined;
  }
}

export function lirePreferencesOrientation(): PreferencesOrientation {
  const prefs = orientationsParDefaut();
  const stocke = lireJson(CLE_ORIENTATION);
  if (!estObjet(stocke)) return prefs;
  for (const cle of Object.keys(prefs) as (keyof PreferencesOrientation)[]) {
    const valeur = stocke[cle];
    if (estOrientation(valeur)) prefs[cle] = valeur;
  }
  return prefs;
}

export function preferenceOrientation(type: TypeDocument): Orientation {
  return lirePreferencesOrientation()[type];
}

/** Stores the kind's orientation, which also becomes the last one chosen. */
export function sauverPreferenceOrientation(type: TypeDocument, orientation: Orientation): PreferencesOrientation {
  const prefs = { ...lirePreferencesOrientation(), [type]: orientation, derniere: orientation };
  ecrireStockage(CLE_ORIENTATION, JSON.stringify(prefs));
  return prefs;
}

export function reinitialiserPreferencesOrientation(): PreferencesOrientation {
  retirerStockage(CLE_ORIENTATION);
  return orientationsParDefaut();
}

// ---------------------------------------------------------------------------
// Table layout settings

export interface ReglagesTableau {
  densiteGlobale: Densite;
  /** Style of whole columns, by field key. */
  colonnes: Record<string, StyleCellule>;
  /** Style of single cells, by "{record id}::{field key}"; headings use the row id "__header__". */
  cellules: Record<string, StyleCellule>;
}

export const CLE_TABLEAU = 'kestor-table-align-v1';
export const LIGNE_ENTETE = '__header__';

export function reglagesParDefaut(): ReglagesTableau {
  return { densiteGlobale: 'normal', colonnes: {}, cellules: {} };
}

export function cleCellule(ligneId: string, cle: string): string {
  return `${ligneId}::${cle}`;
}

/** The style with only its valid members; undefined when none is left. */
function styleNettoye(brut: unknown): StyleCellule | undefined {
  if (!estObjet(brut)) return undefined;
  const style: StyleCellule = {};
  if ((ALIGNEMENTS_H as readonly unknown[]).includes(brut.h)) style.h = brut.h as AlignementH;
  if ((ALIGNEMENTS_V as readonly unknown[]).includes(brut.v)) style.v = brut.v as AlignementV;
  if ((DENSITES as readonly unknown[]).includes(brut.pad)) style.pad = brut.pad as Densite;
  return Object.keys(style).length === 0 ? undefined : style;
}

function stylesNettoyes(brut: unknown): Record<string, StyleCellule> {
  const styles: Record<string, StyleCellule> = {};
  if (!estObjet(brut)) return styles;
  for (const [cle, valeur] of Object.entries(brut)) {
    const style = styleNettoye(valeur);
    if (style !== undefined) styles[cle] = style;
  }
  return styles;
}

export function nettoyerReglages(brut: unknown): ReglagesTableau {
  if (!estObjet(brut)) return reglagesParDefaut();
  return {
    densiteGlobale: estDensite(brut.densiteGlobale) ? brut.densiteGlobale : 'normal',
    colonnes: stylesNettoyes(brut.colonnes),
    cellules: stylesNettoyes(brut.cellules),
  };
}

function lireTousReglages(): Record<string, unknown> {
  const stocke = lireJson(CLE_TABLEAU);
  return estObjet(stocke) ? stocke : {};
}

export function lireReglagesTableau(moduleId: string): ReglagesTableau {
  return nettoyerReglages(lireTousReglages()[moduleId]);
}

/** Stores the module's cleaned settings into the shared object, read afresh so other modules keep theirs. */
export function sauverReglagesTableau(moduleId: string, reglages: ReglagesTableau): ReglagesTableau {
  const propres = nettoyerReglages(reglages);
  ecrireStockage(CLE_TABLEAU, JSON.stringify({ ...lireTousReglages(), [moduleId]: propres }));
  return propres;
}

export function reinitialiserReglagesTableau(moduleId: string): ReglagesTableau {
  return sauverReglagesTableau(moduleId, reglagesParDefaut());
}

export function avecStyleCellule(reglages: ReglagesTableau, ligneId: string, cle: string, style: StyleCellule): ReglagesTableau {
  const k = cleCellule(ligneId, cle);
  return { ...reglages, cellules: { ...reglages.cellules, [k]: { ...reglages.cellules[k], ...style } } };
}

export function avecStyleColonne(reglages: ReglagesTableau, cle: string, style: StyleCellule): ReglagesTableau {
  return { ...reglages, colonnes: { ...reglages.colonnes, [cle]: { ...reglages.colonnes[cle], ...style } } };
}

export function avecDensite(reglages: ReglagesTableau, densite: Densite): ReglagesTableau {
  return { ...reglages, densiteGlobale: densite };
}

/** The cell's own member, else its column's, else the default. */
export function resoudreStyle(reglages: ReglagesTableau, ligneId: string, cle: string, type: string): StyleResolu {
  const cellule = reglages.cellules[cleCellule(ligneId, cle)];
  const colonne = reglages.colonnes[cle];
  return {
    h: cellule?.h ?? colonne?.h ?? alignementParDefaut(cle, type),
    v: cellule?.v ?? colonne?.v ?? 'middle',
    pad: cellule?.pad ?? colonne?.pad ?? (estDensite(reglages.densiteGlobale) ? reglages.densiteGlobale : 'normal'),
  };
}

/** Cell styles + column styles + 1 when the density is not "normal". */
export function nombrePersonnalisations(reglages: ReglagesTableau): number {
  return Object.keys(reglages.cellules).length + Object.keys(reglages.colonnes).length + (reglages.densiteGlobale === 'normal' ? 0 : 1);
}

export { alignementParDefaut };
