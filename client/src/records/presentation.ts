/**
 * How a field is presented outside its stored value: labels, placeholders,
 * hints, money rules, status colours and the name of a record.
 */
import type { DefinitionChamp } from './catalogue';
import { DEVISE_DEFAUT } from './formats';

type ChampDecrit = Pick<DefinitionChamp, 'cle' | 'type' | 'libelle'>;

// ---------------------------------------------------------------------------
// Money rules: the generic screens decide from the key and label whether a field holds money.

/** List cells, detail view, document cells and sorting. */
export function estMontantCellule(champ: ChampDecrit): boolean {
  if (champ.type === 'montant') return true;
  return champ.type === 'calcule' && /total|reste|valeur|montant|cout|recette/i.test(champ.cle);
}

/** Columns of the phone list and their totals. */
export function estMontantCompact(champ: ChampDecrit): boolean {
  if (champ.type === 'montant') return true;
  return (
    champ.type === 'calcule' &&
    /montant|solde|total|verse|attendu|arriere|avance|cout|prix|part_/i.test(champ.cle) &&
    !/moyenne|pct/i.test(champ.cle)
  );
}

const CODE_DEVISE = /\b(?:F\s*CFA|XAF|XOF|CDF)\b/i;

/** Whether the label gains the currency suffix. */
export function estMontantLibelle(champ: ChampDecrit): boolean {
  if (champ.type === 'montant') return true;
  return (
    champ.type === 'calcule' &&
    (CODE_DEVISE.test(champ.libelle) || /montant|solde|total|part_|reste|arriere|avance|cout|prix/i.test(champ.cle)) &&
    !/moyenne|pct|pourcent/i.test(champ.cle)
  );
}

// ---------------------------------------------------------------------------
// Field presentation

export interface PresentationChamp {
  /** Label as shown in forms and headings: short label, plus the currency for money. */
  libelle: string;
  /** The definition's label, trimmed. */
  libelleComplet: string;
  placeholder: string;
  aide: string;
  /** Full label, " — ", hint. */
  infobulle: string;
  /** Width in em of the label as displayed (with " *" when required). */
  largeurEstimee: number;
  /** May share a line with its neighbour in the phone form. */
  demiColonne: boolean;
}

/** Example telephone number for placeholders, in the local international format. */
export const EXEMPLE_TELEPHONE = '+242 06 612 34 56';

const LONGUEUR_COUPURE = 24;
const LONGUEUR_MAX = 22;
const LONGUEUR_MIN_GARDEE = 6;
const MOTS_VIDES = new Set(['de', 'du', 'des', 'la', 'le', 'les', "d'", "l'", 'et', 'ou', 'en', 'à', 'pour']);

const PARENTHESE_DEVISE = /\(\s*(?:FCFA|XAF|XOF|CDF|F\s*CFA)\s*\)/gi;

export function estCleTelephone(cle: string): boolean {
  return /telephone|tel|whatsapp/i.test(cle);
}

/** The first parenthesised text that is neither a currency code nor "auto". */
function aideDuLibelle(libelle: string): string | null {
  for (const m of libelle.matchAll(/\(([^)]*)\)/g)) {
    const texte = (m[1] ?? '').trim();
    if (texte === '' || /^auto$/i.test(texte)) continue;
    if (/^(?:FCFA|XAF|XOF|CDF|F\s*CFA)$/i.test(texte)) continue;
    return texte;
  }
  return null;
}

function espacesNormalises(texte: string): string {
  return texte.replace(/\s+/g, ' ').trim();
}

/** Short label: no parentheses, usual abbreviations, cut to fit narrow cells. */
export function libelleCourt(libelle: string): string {
  let texte = libelle.trim().replace(PARENTHESE_DEVISE, '').replace(/\([^)]*\)/g, '');
  texte = espacesNormalises(texte)
    .replace(/\bNuméro(?:\s+d['’]\s*|\s+(?:de|du)\s+|\s+|$)/gi, 'N° ')
    .replace(/\bRéférence(?:\s+d['’]\s*|\s+(?:de\s+la|du)\s+|\s+|$)/gi, 'Réf. ');
  texte = espacesNormalises(texte);
  if (texte.length > LONGUEUR_COUPURE) {
    const coupure = texte.search(/[,;:]/);
    if (coupure >= 0) texte = texte.slice(0, coupure).trim();
  }
  texte = texte.charAt(0).toUpperCase() + texte.slice(1);
  if (texte.length > LONGUEUR_MAX) {
    const gardes: string[] = [];
    for (const mot of texte.split(' ')) {
      const essai = [...gardes, mot].join(' ');
      if (essai.length > LONGUEUR_MAX && gardes.join(' ').length >= LONGUEUR_MIN_GARDEE) break;
      gardes.push(mot);
    }
    const dernier = gardes.at(-1);
    if (gardes.length > 1 && dernier !== undefined && MOTS_VIDES.has(dernier.toLowerCase())) gardes.pop();
    texte = gardes.join(' ');
  }
  return texte;
}

/** Width in em of a text in the interface font, from rough per-character classes. */
export function largeurTexte(texte: string): number {
  let total = 0;
  for (const c of texte) {
    if ('MW@#%'.includes(c)) total += 0.92;
    else if (/^\p{Lu}$/u.test(c) && c !== 'I') total += 0.68;
    else if (c === 'm' || c === 'w') total += 0.78;
    else if ("ilI1!.,;:'’|()[] ".includes(c)) total += 0.32;
    else if ('frtj-/'.includes(c)) total += 0.42;
    else total += 0.56;
  }
  return Math.round(total * 100) / 100;
}

const LARGEUR_DEMI_COLONNE = 8.6;
const OPTION_COURTE = 20;
const TYPES_DEMI_COLONNE = new Set(['date', 'montant', 'entier', 'calcule', 'statut']);

export function presentationChamp(champ: DefinitionChamp, devise: string = DEVISE_DEFAUT): PresentationChamp {
  const libelleComplet = champ.libelle.trim();
  const court = libelleCourt(libelleComplet);
  const libelle = estMontantLibelle(champ) ? `${court} (${devise})` : court;
  const courtMinuscule = court.toLowerCase();

  let placeholder: string;
  if (champ.type === 'montant') placeholder = 'Ex. 25 000';
  else if (champ.type === 'entier') placeholder = 'Ex. 1';
  else if (estCleTelephone(champ.cle)) placeholder = `Ex. ${EXEMPLE_TELEPHONE}`;
  else if (champ.type === 'textarea') placeholder = 'Précisions ou notes (facultatif)';
  else placeholder = `Saisir ${courtMinuscule}`;

  let aide = aideDuLibelle(libelleComplet);
  if (aide === null) {
    if (champ.type === 'montant') aide = 'Chiffres uniquement (espaces auto)';
    else if (champ.type === 'calcule') aide = 'Calcul automatique en temps réel';
    else if (champ.type === 'select' || champ.type === 'statut') aide = 'Choisir une option';
    else if (champ.type === 'textarea') aide = 'Notes facultatives';
    else aide = `Renseigner : ${courtMinuscule}`;
  }

  const largeurEstimee = largeurTexte(champ.obligatoire ? `${libelle} *` : libelle);
  const typeEtroit =
    TYPES_DEMI_COLONNE.has(champ.type) ||
    (champ.type === 'select' && (champ.options ?? []).every((o) => o.length <= OPTION_COURTE)) ||
    (champ.type === 'texte' && champ.court);
  const demiColonne = champ.type !== 'textarea' && largeurEstimee <= LARGEUR_DEMI_COLONNE && typeEtroit;

  return {
    libelle,
    libelleComplet,
    placeholder,
    aide,
    infobulle: `${libelleComplet} — ${aide}`,
    largeurEstimee,
    demiColonne,
  };
}

// ---------------------------------------------------------------------------
// Status colours

export type CouleurStatut = 'vert' | 'orange' | 'rouge' | 'gris' | '';

export function couleurStatut(statut: string): CouleurStatut {
  const s = statut.toLowerCase();
  if (/pay|valid|term|actif|service|confirm/.test(s)) return 'vert';
  if (/attent|cours|bas|planif|garage|suivi/.test(s)) return 'orange';
  if (/annul|rejet|retard|suspend/.test(s)) return 'rouge';
  if (s.includes('archiv')) return 'gris';
  return '';
}

// ---------------------------------------------------------------------------
// Row label

const CLES_NOM_LIGNE = [
  'numero_evenement',
  'numero_contrat',
  'immatriculation',
  'nom_complet',
  'designation',
  'libelle',
  'numero_dossier',
  'code_client',
  'code_produit',
  'reference_article',
  'numero',
] as const;

function texteNonVide(valeur: unknown): string | null {
  if (typeof valeur === 'number') return Number.isFinite(valeur) ? String(valeur) : null;
  if (typeof valeur === 'string' && valeur.trim() !== '') return valeur;
  return null;
}

/**
 * The name of a record in menus, dialogs and accessible names. The id comes
 * last, after the code and number keys, so that a stored record is named by
 * its code (numero_bon, numero_piece) rather than by its UUID.
 */
export function libelleLigne(enregistrement: Readonly<Record<string, unknown>>): string {
  for (const cle of CLES_NOM_LIGNE) {
    const texte = texteNonVide(enregistrement[cle]);
    if (texte !== null) return texte;
  }
  for (const [cle, valeur] of Object.entries(enregistrement)) {
    if (!/^(?:numero|reference|code)/.test(cle)) continue;
    const texte = texteNonVide(valeur);
    if (texte !== null) return texte;
  }
  return texteNonVide(enregistrement.id) ?? '';
}
