/**
 * What incoming backups and packages may write. A record without a text
 * `id`, or that is not an object, cannot be stored or addressed: it is left
 * out and counted, and the rest goes on.
 */
import type { EnregistrementModule } from '../records/catalogue';

export function estObjet(valeur: unknown): valeur is Record<string, unknown> {
  return typeof valeur === 'object' && valeur !== null && !Array.isArray(valeur);
}

export function estEnregistrementValide(valeur: unknown): valeur is EnregistrementModule {
  return estObjet(valeur) && typeof valeur.id === 'string' && valeur.id !== '';
}

export interface ListeTriee<T> {
  valides: T[];
  ignores: number;
}

/** The valid records of a list, and how many were left out. */
export function enregistrementsValides(liste: readonly unknown[]): ListeTriee<EnregistrementModule> {
  const valides = liste.filter(estEnregistrementValide);
  return { valides, ignores: liste.length - valides.length };
}

/** The sentence added to an outcome when something was left out; empty otherwise. */
export function phraseIgnores(ignores: number): string {
  return ignores === 0 ? '' : ` ${ignores} élément(s) ignoré(s) (sans identifiant texte ou mal formé).`;
}
