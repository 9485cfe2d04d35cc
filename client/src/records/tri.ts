/** Sorting a module list by one of its fields. */
import { nombre, type DefinitionChamp } from './catalogue';
import { cleTriDate } from './dates';
import { estMontantCellule } from './presentation';

export type Comparateur = (a: unknown, b: unknown) => number;

const collateur = new Intl.Collator('fr');

function texte(valeur: unknown): string {
  if (typeof valeur === 'string') return valeur;
  if (typeof valeur === 'number' || typeof valeur === 'boolean') return String(valeur);
  return '';
}

export const comparerNombres: Comparateur = (a, b) => nombre(a) - nombre(b);

/** "JJ/MM/AAAA" texts compare by their ISO form; other texts compare as they are. */
export const comparerDates: Comparateur = (a, b) => {
  const ta = texte(a);
  const tb = texte(b);
  const ca = cleTriDate(ta) ?? ta;
  const cb = cleTriDate(tb) ?? tb;
  return ca < cb ? -1 : ca > cb ? 1 : 0;
};

export const comparerTextes: Comparateur = (a, b) => collateur.compare(texte(a), texte(b));

/** The comparison of values of this field, ascending. */
export function comparateurChamp(champ: Pick<DefinitionChamp, 'cle' | 'type' | 'libelle'>): Comparateur {
  if (champ.type === 'entier' || estMontantCellule(champ)) return comparerNombres;
  if (champ.type === 'date') return comparerDates;
  return comparerTextes;
}

/** The key each record is compared by: computed once per record, not once per comparison. */
function cleDeTri(champ: Pick<DefinitionChamp, 'cle' | 'type' | 'libelle'>): (valeur: unknown) => string | number {
  if (champ.type === 'entier' || estMontantCellule(champ)) return nombre;
  if (champ.type === 'date') {
    return (v) => {
      const t = texte(v);
      return cleTriDate(t) ?? t;
    };
  }
  return texte;
}

/**
 * A sorted copy of the records by one field; the sort is stable. Keys are
 * computed once per record, which keeps sorting 20 000 records by date well
 * under a frame's worth of work per thousand records.
 */
export function trierEnregistrements<T extends Readonly<Record<string, unknown>>>(
  enregistrements: readonly T[],
  champ: Pick<DefinitionChamp, 'cle' | 'type' | 'libelle'>,
  sens: 'asc' | 'desc',
): T[] {
  const signe = sens === 'desc' ? -1 : 1;
  const cle = cleDeTri(champ);
  const cles = enregistrements.map((e) => cle(e[champ.cle]));
  const comparer = comparateurCles(champ);
  const ordre = cles.map((_, i) => i);
  ordre.sort((a, b) => signe * comparer(cles[a] as string | number, cles[b] as string | number));
  return ordre.map((i) => enregistrements[i] as T);
}

function comparateurCles(champ: Pick<DefinitionChamp, 'cle' | 'type' | 'libelle'>): (a: string | number, b: string | number) => number {
  return comparateurChamp(champ) === comparerTextes
    ? (a, b) => collateur.compare(a as string, b as string)
    : (a, b) => (a < b ? -1 : a > b ? 1 : 0);
}

/** The order `trierEnregistrements` sorts by, as a comparison of two records (ties aside). */
export function comparateurEnregistrements<T extends Readonly<Record<string, unknown>>>(
  champ: Pick<DefinitionChamp, 'cle' | 'type' | 'libelle'>,
  sens: 'asc' | 'desc',
): (a: T, b: T) => number {
  const signe = sens === 'desc' ? -1 : 1;
  const cle = cleDeTri(champ);
  const comparer = comparateurCles(champ);
  return (a, b) => signe * comparer(cle(a[champ.cle]), cle(b[champ.cle]));
}
