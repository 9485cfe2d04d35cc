/** Amounts and the numeric inputs of `entier` and `montant` fields. */

export const DEVISE_DEFAUT = 'FCFA';

/** No-break space: amounts also reach PDFs, whose font lacks U+202F. */
const ESPACE_MONTANT = '\u00a0';
/** Narrow no-break space, for numeric inputs on screen only. */
const ESPACE_SAISIE = '\u202f';

function grouper(chiffres: string, separateur: string): string {
  return chiffres.replace(/\B(?=(\d{3})+(?!\d))/g, separateur);
}

/** Digits of a non-negative whole number, without the exponent form of very large values. */
function chiffresEntier(n: number): string {
  return n < 1e21 ? String(n) : BigInt(n).toString();
}

/** A value as a number for amounts: numbers as they are, numeric texts read, anything else 0. */
function valeurNumerique(valeur: unknown): number {
  if (typeof valeur === 'number') return Number.isFinite(valeur) ? valeur : 0;
  if (typeof valeur === 'string' && valeur.trim() !== '') {
    const n = Number(valeur);
    return Number.isFinite(n) ? n : 0;
  }
  return 0;
}

/** Money format: whole units, groups of three, then the currency label ("1 234 568 FCFA"). */
export function formaterMontant(valeur: unknown, devise: string = DEVISE_DEFAUT): string {
  const arrondi = Math.round(valeurNumerique(valeur));
  const signe = arrondi < 0 ? '-' : '';
  return `${signe}${grouper(chiffresEntier(Math.abs(arrondi)), ESPACE_MONTANT)} ${devise}`;
}

/**
 * Parse the text of a numeric input on each keystroke. Spaces of any kind are
 * ignored; only digits and "-" are kept (and "." when `decimal`), so "12,5"
 * in a whole-number input gives 125.
 */
export function analyserSaisieNombre(texte: string, decimal = false): number | '' {
  const sansEspaces = texte.replace(/[ \u00a0\u202f]/g, '').replace(',', '.');
  const garde = sansEspaces.replace(decimal ? /[^0-9.-]/g : /[^0-9-]/g, '');
  if (garde === '' || garde === '-' || garde === '.' || garde === '-.') return '';
  const n = Number(garde);
  return Number.isFinite(n) ? n : '';
}

/** Text of a numeric input: the raw value while focused, else grouped digits without fraction. */
export function afficherSaisieNombre(valeur: number | string | null | undefined, focus: boolean): string {
  if (valeur === '' || valeur === null || valeur === undefined) return '';
  if (focus || typeof valeur !== 'number' || !Number.isFinite(valeur)) return String(valeur);
  const signe = valeur < 0 ? '-' : '';
  return signe + grouper(chiffresEntier(Math.trunc(Math.abs(valeur))), ESPACE_SAISIE);
}
