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

/** A sorted copy of the records by one field; the sort is stable. */
export function trierEnregistrements<T extends Readonly<Record<string, unknown>>>(
  enregistrements: readonly T[],
  champ: Pick<DefinitionChamp, 'cle' | 'type' | 'libelle'>,
  sens: 'asc' | 'desc',
): T[] {
  const comparer = comparateurChamp(champ);
  const signe = sens === 'desc' ? -1 : 1;
  return [...enregistrements].sort((a, b) => signe * comparer(a[champ.cle], b[champ.cle]));
}
