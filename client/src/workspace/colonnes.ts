/**
 * Columns of the module lists: indicator values, the desktop columns with
 * their default alignment, the tablet's columns, the phone's compact columns,
 * and the totals under each list.
 */
import { champStatut, type DefinitionChamp, type DefinitionModule, type ValeursModule } from '../records/catalogue';
import { formaterMontant } from '../records/formats';
import { estMontantCellule, estMontantCompact } from '../records/presentation';

type Ligne = Readonly<Record<string, unknown>>;
export type Alignement = 'left' | 'center' | 'right';

// ---------------------------------------------------------------------------
// Indicators

export interface ValeurIndicateur {
  libelle: string;
  valeur: string;
}

/**
 * Indicators per visible list. The unfiltered list is the same array from
 * one opening (or cleared search) to the next while the records are
 * unchanged, so its indicators are not summed again over every record.
 */
const indicateursCalcules = new WeakMap<readonly ValeursModule[], Map<string, readonly ValeurIndicateur[]>>();

/**
 * Indicators count real records only; when every visible record is an
 * example they are computed over the examples, so a new user sees figures.
 */
export function valeursIndicateurs(
  module: DefinitionModule,
  visibles: readonly ValeursModule[],
  devise: string,
): readonly ValeurIndicateur[] {
  let parModule = indicateursCalcules.get(visibles);
  if (parModule === undefined) {
    parModule = new Map();
    indicateursCalcules.set(visibles, parModule);
  }
  const cle = `${module.id}|${devise}`;
  const connues = parModule.get(cle);
  if (connues !== undefined) return connues;
  const reels = visibles.filter((e) => e.est_exemple !== true);
  const base = reels.length > 0 ? reels : visibles;
  const valeurs = module.indicateurs.map((ind) => {
    const n = ind.formule(base);
    return { libelle: ind.libelle, valeur: ind.estMontant === true ? formaterMontant(n, devise) : String(n) };
  });
  parModule.set(cle, valeurs);
  return valeurs;
}

// ---------------------------------------------------------------------------
// Default alignment of a list column

const DROITE_CALCULE =
  /total|reste|valeur|montant|cout|recette|solde|net|brut|prix|part|ecart|arriere|avance|moyenne|note|taux|qte|quantite|nb|nombre/i;
const DROITE_AUTRE = /montant|prix|total|reste|solde|tarif|cout|recette|salaire|frais|ecolage|acompte|versement|qte|quantite|moyenne/i;
const CENTRE_DEBUT = /^(?:code|ref|reference|numero|num|matricule|immatriculation|prefixe|identifiant)|^id(?:$|\W)/i;

/** Numbers right, dates, statuses and codes centred, the rest left. */
export function alignementParDefaut(cle: string, type: string): Alignement {
  const t = type.toLowerCase();
  const k = cle.trim();
  if (t === 'montant' || t === 'decimal' || t === 'entier') return 'right';
  if (t === 'calcule' ? DROITE_CALCULE.test(k) : DROITE_AUTRE.test(k)) return 'right';
  if (t === 'date' || t === 'statut' || CENTRE_DEBUT.test(k) || /date|statut|etat/i.test(k)) return 'center';
  return 'left';
}

/** The module's list columns as fields, in order; the desktop table shows the first six. */
export function champsColonnes(module: DefinitionModule, nombre = 6): DefinitionChamp[] {
  return module.colonnes
    .slice(0, nombre)
    .map((cle) => module.champs.find((c) => c.cle === cle))
    .filter((c): c is DefinitionChamp => c !== undefined);
}

// ---------------------------------------------------------------------------
// Tablet list

/** Columns a tablet row can show in full. */
export const NOMBRE_COLONNES_TABLETTE = 5;

/**
 * The tablet's columns: the list columns without the drop-down categories
 * (shown in the record's detail), the status added when the list lacks it,
 * and the leading code left out when that is still too many, so that a row
 * reads who, when, how much and where it stands.
 */
export function champsTablette(module: DefinitionModule): DefinitionChamp[] {
  const champs = champsColonnes(module).filter((c) => c.type !== 'select');
  const statut = champStatut(module);
  if (statut !== undefined && !champs.includes(statut)) champs.push(statut);
  const premier = champs[0];
  if (champs.length > NOMBRE_COLONNES_TABLETTE && premier !== undefined && CENTRE_DEBUT.test(premier.cle)) champs.shift();
  return champs.slice(0, NOMBRE_COLONNES_TABLETTE);
}

// ---------------------------------------------------------------------------
// Totals under the desktop and tablet lists

/**
 * Amounts and quantities are summed; a sum of unit prices means nothing and
 * is left out.
 */
export function estTotalise(champ: DefinitionChamp): boolean {
  if (/unitaire/i.test(champ.cle)) return false;
  return estMontantCellule(champ) || champ.type === 'entier';
}

/** The total of one column as shown under the list, or "" when it is not summed. */
export function texteTotal(champ: DefinitionChamp, visibles: readonly Ligne[], devise: string): string {
  if (!estTotalise(champ)) return '';
  const total = totalColonne(visibles, champ.cle);
  return estMontantCellule(champ) ? formaterMontant(total, devise) : String(total);
}

/**
 * "Total (…)" with the count of the visible records, saying whether examples
 * are among them: the indicator tiles leave examples out as soon as one real
 * record is there, the totals do not.
 */
export function libelleTotaux(visibles: readonly Ligne[]): string {
  const n = visibles.length;
  const exemples = visibles.reduce((k, e) => (e.est_exemple === true ? k + 1 : k), 0);
  const elements = `${n} élément${n > 1 ? 's' : ''}`;
  if (exemples === 0) return `Total (${elements})`;
  if (exemples === n) return `Total (${n} exemple${n > 1 ? 's' : ''})`;
  return `Total (${elements}, dont ${exemples} exemple${exemples > 1 ? 's' : ''})`;
}

// ---------------------------------------------------------------------------
// Phone list

export interface ColonneCompacte {
  champ: DefinitionChamp;
  libelle: string;
  alignement: Alignement;
  /** Summed in the totals row and shown in the money format. */
  estMontant: boolean;
  /** The other money list columns, shown in its place when its own amount is nil. */
  relais: readonly DefinitionChamp[];
}

const MOT_INITIAL = /^(statut|date|solde|montant|prix)(?![\p{L}\p{N}])/iu;

/** Short heading of a phone column: "Réf.", "Date", "Prix"… or the label cut to fit. */
export function libelleCompact(libelle: string): string {
  const texte = libelle
    .replace(/\([^)]*\)/g, '')
    .replace(/\s+/g, ' ')
    .trim();
  if (/^numéro/i.test(texte) || /n°/i.test(texte)) return 'Réf.';
  if (/^catégorie/i.test(texte)) return 'Cat.';
  const mot = MOT_INITIAL.exec(texte);
  if (mot?.[1] !== undefined) {
    const m = mot[1].toLowerCase();
    return m.charAt(0).toUpperCase() + m.slice(1);
  }
  if (texte.length <= 13) return texte;
  const premier = texte.split(' ')[0] ?? '';
  if (premier.length >= 4 && premier.length <= 13) return premier;
  return texte.slice(0, 12);
}

function alignementCompact(champ: DefinitionChamp): Alignement {
  if (estMontantCompact(champ) || champ.type === 'entier') return 'right';
  if (champ.type === 'statut' || champ.type === 'date') return 'center';
  return 'left';
}

/**
 * At most three columns: the record's reference, then the first list
 * columns, with the first money column and the status kept in view.
 */
export function colonnesCompactes(module: DefinitionModule): ColonneCompacte[] {
  const liste = champsColonnes(module, module.colonnes.length);
  const [premier, ...suite] = liste;
  if (premier === undefined) return [];
  const s = liste.find((c) => c.type === 'statut');
  const m = suite.find((c) => estMontantCompact(c));
  const limite = s !== undefined ? 2 : 3;
  const choisis: DefinitionChamp[] = [premier];
  for (const c of suite) {
    if (choisis.length >= limite) break;
    if (c === s || c === m) continue;
    choisis.push(c);
  }
  if (m !== undefined) {
    if (choisis.length < limite) choisis.push(m);
    else choisis[choisis.length - 1] = m;
  }
  if (s !== undefined && s !== premier) choisis.push(s);
  return choisis.map((champ) => {
    const estMontant = estMontantCompact(champ);
    return {
      champ,
      libelle: libelleCompact(champ.libelle),
      alignement: alignementCompact(champ),
      estMontant,
      relais: estMontant ? liste.filter((c) => c !== champ && estMontantCompact(c)) : [],
    };
  });
}

/** Money that leaves the till: shown with a minus sign when it stands in for another amount. */
const SORTIE = /sortie|depense|charge|debit|decaiss/i;

export interface CelluleCompacte {
  texte: string;
  /** What the totals row adds for this cell (null: nothing). */
  montant: number | null;
  /** Set when another column's amount is shown: says which, for the tooltip and screen readers. */
  titre?: string;
  /** The amount shown is money going out. */
  sortie?: boolean;
}

const montantReel = (v: unknown): v is number => typeof v === 'number' && Number.isFinite(v) && v !== 0;

/**
 * The amount a compact money column stands for in a record: its own, or,
 * when that is nil (the entry of a cash-book purchase), the first other money
 * column that is not. `montant` is what the totals row adds: an outflow
 * counts negative, another kind of amount not at all.
 */
function montantCompact(colonne: ColonneCompacte, e: Ligne): { montant: number | null; relais?: DefinitionChamp; autre?: number } {
  const valeur = e[colonne.champ.cle];
  const propre = typeof valeur === 'number' && Number.isFinite(valeur) ? valeur : null;
  if (propre !== null && propre !== 0) return { montant: propre };
  for (const relais of colonne.relais) {
    const autre = e[relais.cle];
    if (montantReel(autre)) return { montant: SORTIE.test(relais.cle) ? -Math.abs(autre) : null, relais, autre };
  }
  return { montant: propre };
}

/**
 * A phone cell. A money column whose amount is nil for this record shows the
 * other money column that is not, signed when it is an outflow and labelled
 * otherwise, so that a real movement never reads "0".
 */
export function celluleCompacte(colonne: ColonneCompacte, e: Ligne, devise: string): CelluleCompacte {
  const texte = texteCellule(colonne.champ, e[colonne.champ.cle], devise, colonne.estMontant);
  if (!colonne.estMontant) return { texte, montant: null };
  const { montant, relais, autre } = montantCompact(colonne, e);
  if (relais === undefined || autre === undefined) return { texte, montant };
  const titre = `${relais.libelle} : ${formaterMontant(autre, devise)}`;
  if (montant !== null) return { texte: formaterMontant(montant, devise), montant, titre, sortie: true };
  return { texte: `${libelleCompact(relais.libelle)} ${formaterMontant(autre, devise)}`, montant, titre };
}

/** Sum of what a compact money column shows (outflows shown in its place subtracted), two decimals. */
export function totalCompact(colonne: ColonneCompacte, visibles: readonly Ligne[]): number {
  let total = 0;
  for (const e of visibles) total += montantCompact(colonne, e).montant ?? 0;
  return Math.round(total * 100) / 100;
}

/** Sum of a money column: values that are not finite numbers are skipped; two decimals. */
export function totalColonne(enregistrements: readonly Ligne[], cle: string): number {
  let total = 0;
  for (const e of enregistrements) {
    const v = e[cle];
    if (typeof v === 'number' && Number.isFinite(v)) total += v;
  }
  return Math.round(total * 100) / 100;
}

// ---------------------------------------------------------------------------
// Cell values

/**
 * Text of a cell: money in the money format, anything else as its plain text
 * (so a margin of 1350 shows as 1350). An empty value stays empty rather than
 * reading as "0 FCFA".
 */
export function texteCellule(champ: Pick<DefinitionChamp, 'cle' | 'type' | 'libelle'>, valeur: unknown, devise: string, estMontant = estMontantCellule(champ)): string {
  if (valeur === null || valeur === undefined || valeur === '') return '';
  if (estMontant) return formaterMontant(valeur, devise);
  if (typeof valeur === 'string') return valeur;
  if (typeof valeur === 'number' || typeof valeur === 'boolean') return String(valeur);
  return JSON.stringify(valeur);
}
