/**
 * The three documents of every module, built from its catalogue definition
 * by the same generic rules: the record sheet, the list statement with its
 * totals row, and the blank form for entering data on paper.
 */
import { nombre, type DefinitionChamp, type DefinitionModule } from '../records/catalogue';
import { aujourdhui } from '../records/dates';
import { formaterMontant } from '../records/formats';
import type { ProfilOrganisation } from '../records/profil';
import { estMontantCellule } from '../records/presentation';
import type { ContenuDocument } from './contenu';
import { geometriePage, type Orientation, type StyleCellule } from './geometrie';
import { LIGNE_ENTETE, resoudreStyle, type ReglagesTableau } from './preferences';

/** The kinds of module document that can be previewed, exported and printed. */
export type TypeDocumentModule = 'fiche' | 'liste';

/** A record as the documents read it: field values and, normally, its id. */
export type EnregistrementDocument = Readonly<Record<string, unknown>>;

export interface ContexteDocuments {
  module: DefinitionModule;
  structure: ProfilOrganisation;
  /** The module's table layout settings (styles of list statements). */
  reglages: ReglagesTableau;
  /** The document date, "JJ/MM/AAAA"; today when absent. */
  date?: string;
}

/** Fields of the landscape list statement before cutting to the page's maximum. */
const COLONNES_PAYSAGE = 9;
const LIGNES_VIERGES: Readonly<Record<Orientation, number>> = { portrait: 12, landscape: 10 };

function dateDocument(ctx: ContexteDocuments): string {
  return ctx.date ?? aujourdhui();
}

/** An amount cell: the value read as a number (0 when absent) in the money format with the profile's currency. */
export function celluleMontant(valeur: unknown, devise: string): string {
  return formaterMontant(nombre(valeur), devise);
}

function texteValeur(valeur: unknown): string {
  if (valeur === undefined || valeur === null) return '';
  if (typeof valeur === 'string') return valeur;
  if (typeof valeur === 'number' || typeof valeur === 'boolean') return String(valeur);
  return JSON.stringify(valeur);
}

function idCourt(e: EnregistrementDocument): string {
  return texteValeur(e.id).slice(0, 8);
}

/** The record's value of the first list column as text; the first 8 characters of its id when it has none. */
function referenceEnregistrement(module: DefinitionModule, e: EnregistrementDocument): string {
  const premiere = module.colonnes[0];
  const valeur = premiere === undefined ? undefined : e[premiere];
  return valeur === undefined || valeur === null ? idCourt(e) : texteValeur(valeur);
}

// ---------------------------------------------------------------------------
// Record sheet

/** Label and value of every field, in field order. */
export function pairesFiche(ctx: ContexteDocuments, e: EnregistrementDocument): [string, string][] {
  return ctx.module.champs.map((c) => {
    if (estMontantCellule(c)) return [c.libelle, celluleMontant(e[c.cle], ctx.structure.devise)];
    const texte = texteValeur(e[c.cle]).trim();
    return [c.libelle, texte === '' ? '—' : texte];
  });
}

export function ficheEnregistrement(ctx: ContexteDocuments, e: EnregistrementDocument, titre: string, orientation: Orientation): ContenuDocument {
  const paires = pairesFiche(ctx, e);
  let entetes: string[];
  let lignes: string[][];
  let largeurs: string[];
  if (orientation === 'landscape') {
    // Two pairs side by side: the first half of the fields on the left, the rest on the right.
    const moitie = Math.ceil(paires.length / 2);
    entetes = ['Rubrique', 'Information', 'Rubrique', 'Information'];
    lignes = paires.slice(0, moitie).map((gauche, i) => [...gauche, ...(paires[i + moitie] ?? ['', ''])]);
    largeurs = ['19%', '31%', '19%', '31%'];
  } else {
    entetes = ['Rubrique', 'Information enregistrée'];
    lignes = paires.map(([libelle, valeur]) => [libelle, valeur]);
    largeurs = ['34%', '66%'];
  }
  return {
    titre,
    reference: referenceEnregistrement(ctx.module, e),
    dateDocument: dateDocument(ctx),
    structure: ctx.structure,
    entetes,
    lignes,
    alignements: entetes.map(() => 'left'),
    densiteTableau: 'normal',
    largeursColonnes: largeurs,
    signable: true,
    orientation,
  };
}

// ---------------------------------------------------------------------------
// List statement

interface ColonneEtat {
  cle: string;
  champ: DefinitionChamp | undefined;
}

/** The list columns; in landscape the next fields that are neither listed nor long texts, up to nine; cut to the page's maximum. */
export function colonnesEtat(module: DefinitionModule, orientation: Orientation): ColonneEtat[] {
  const cles = [...module.colonnes];
  if (orientation === 'landscape') {
    for (const c of module.champs) {
      if (cles.length >= COLONNES_PAYSAGE) break;
      if (c.type !== 'textarea' && !cles.includes(c.cle)) cles.push(c.cle);
    }
  }
  return cles.slice(0, geometriePage(orientation).maxColonnes).map((cle) => ({ cle, champ: module.champs.find((c) => c.cle === cle) }));
}

export function etatListe(
  ctx: ContexteDocuments,
  enregistrements: readonly EnregistrementDocument[],
  titre: string,
  orientation: Orientation,
): ContenuDocument {
  const devise = ctx.structure.devise;
  const colonnes = colonnesEtat(ctx.module, orientation);
  const montant = colonnes.map((c) => c.champ !== undefined && estMontantCellule(c.champ));
  const type = (c: ColonneEtat) => c.champ?.type ?? 'texte';
  const stylesEntetes = colonnes.map((c) => resoudreStyle(ctx.reglages, LIGNE_ENTETE, c.cle, type(c)));
  const lignes: string[][] = [];
  const styles: StyleCellule[][] = [];
  for (const e of enregistrements) {
    lignes.push(colonnes.map((c, i) => (montant[i] === true ? celluleMontant(e[c.cle], devise) : texteValeur(e[c.cle]))));
    const id = texteValeur(e.id);
    styles.push(colonnes.map((c) => resoudreStyle(ctx.reglages, id, c.cle, type(c))));
  }
  const contenu: ContenuDocument = {
    titre,
    dateDocument: dateDocument(ctx),
    structure: ctx.structure,
    entetes: colonnes.map((c) => c.champ?.libelle ?? c.cle),
    lignes,
    alignements: stylesEntetes.map((s) => s.h),
    alignementsEntetes: stylesEntetes,
    alignementsCellules: styles,
    densiteTableau: ctx.reglages.densiteGlobale,
    signable: true,
    orientation,
  };
  const [seul] = enregistrements;
  if (enregistrements.length === 1 && seul !== undefined) contenu.reference = referenceEnregistrement(ctx.module, seul);
  if (montant.includes(true) && enregistrements.length >= 2) {
    contenu.ligneTotaux = colonnes.map((c, i) => {
      if (i === 0) return `TOTAL (${enregistrements.length})`;
      if (montant[i] !== true) return '';
      let somme = 0;
      for (const e of enregistrements) somme += nombre(e[c.cle]);
      return celluleMontant(somme, devise);
    });
  }
  return contenu;
}

// ---------------------------------------------------------------------------
// Blank form

export function ficheVierge(ctx: ContexteDocuments, orientation: Orientation): ContenuDocument {
  const champs = ctx.module.champs.filter((c) => c.type !== 'calcule').slice(0, geometriePage(orientation).maxChampsVierge);
  const entetes = ['Repère', ...champs.map((c) => c.libelle), 'Reporté', 'Réf. app'];
  const lignes = Array.from({ length: LIGNES_VIERGES[orientation] }, (_, k) => [String(k + 1), ...champs.map(() => ''), '[ ]', '']);
  return {
    titre: `Fiche de saisie vierge — ${ctx.module.nom}`,
    dateDocument: dateDocument(ctx),
    structure: ctx.structure,
    entetes,
    lignes,
    alignements: entetes.map(() => 'left'),
    densiteTableau: 'normal',
    signable: false,
    orientation,
  };
}

/** A record sheet for exactly one record asked as `fiche`, else a list statement. */
export function contenuModule(
  ctx: ContexteDocuments,
  enregistrements: readonly EnregistrementDocument[],
  titre: string,
  orientation: Orientation,
  type: TypeDocumentModule,
): ContenuDocument {
  const [seul] = enregistrements;
  if (type === 'fiche' && enregistrements.length === 1 && seul !== undefined) return ficheEnregistrement(ctx, seul, titre, orientation);
  return etatListe(ctx, enregistrements, titre, orientation);
}

// ---------------------------------------------------------------------------
// File names

export function nomFichierDocument(moduleId: string, orientation: Orientation, ms: number): string {
  return `${moduleId}-${orientation}-${ms}.pdf`;
}

/** The same name for every blank form of a module and orientation: a new one replaces the last. */
export function nomFichierVierge(moduleId: string, orientation: Orientation): string {
  return `fiche-vierge-${moduleId}-${orientation}.pdf`;
}

export function nomFichierPartage(moduleId: string, orientation: Orientation): string {
  return `${moduleId}-${orientation}.pdf`;
}
