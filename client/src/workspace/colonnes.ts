/**
 * Columns of the module lists: indicator values, the desktop columns with
 * their default alignment, the phone's compact columns and their totals.
 */
import type { DefinitionChamp, DefinitionModule, ValeursModule } from '../records/catalogue';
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
 * Indicators count real records only; when every visible record is an
 * example they are computed over the examples, so a new user sees figures.
 */
export function valeursIndicateurs(module: DefinitionModule, visibles: readonly ValeursModule[], devise: string): ValeurIndicateur[] {
  const reels = visibles.filter((e) => e.est_exemple !== true);
  const base = reels.length > 0 ? reels : visibles;
  return module.indicateurs.map((ind) => {
    const n = ind.formule(base);
    return { libelle: ind.libelle, valeur: ind.estMontant === true ? formaterMontant(n, devise) : String(n) };
  });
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
// Phone list

export interface ColonneCompacte {
  champ: DefinitionChamp;
  libelle: string;
  alignement: Alignement;
  /** Summed in the totals row and shown in the money format. */
  estMontant: boolean;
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
  return choisis.map((champ) => ({
    champ,
    libelle: libelleCompact(champ.libelle),
    alignement: alignementCompact(champ),
    estMontant: estMontantCompact(champ),
  }));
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
