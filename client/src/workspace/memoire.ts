/**
 * List memory: per module, for the life of the page (never stored), the
 * search, filter, sort and scroll position, so that coming back to a module
 * or to its list finds it as it was left.
 */
import type { DefinitionModule } from '../records/catalogue';
import { FILTRE_TOUS, type Sens } from './listeVisible';

export interface MemoireListe {
  recherche: string;
  filtre: string;
  colonne: string;
  sens: Sens;
  defilement: number;
}

const memoires = new Map<string, MemoireListe>();

export function lireMemoire(module: DefinitionModule): MemoireListe {
  return (
    memoires.get(module.id) ?? {
      recherche: '',
      filtre: FILTRE_TOUS,
      colonne: module.triDefaut.colonne,
      sens: module.triDefaut.sens,
      defilement: 0,
    }
  );
}

export function ecrireMemoire(moduleId: string, memoire: MemoireListe): void {
  memoires.set(moduleId, { ...memoire });
}

/** For tests: every module back to its defaults. */
export function oublierMemoires(): void {
  memoires.clear();
}
