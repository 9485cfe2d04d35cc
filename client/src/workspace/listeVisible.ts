/**
 * The visible list of a module screen: status filter, accent- and
 * case-insensitive search over every property, and the sort of the column
 * headers. Pure functions; the screen memoises the sorted list so that a
 * keystroke in the search field only filters.
 */
import { champStatut, type DefinitionChamp, type DefinitionModule } from '../records/catalogue';
import { origineDe, rederiver } from '../records/derivation';
import { comparateurEnregistrements, trierEnregistrements } from '../records/tri';

export type Sens = 'asc' | 'desc';

/** Status filter value that keeps every record. */
export const FILTRE_TOUS = 'TOUS';

export interface CriteresListe {
  recherche: string;
  filtre: string;
  colonne: string;
  sens: Sens;
}

type Ligne = Readonly<Record<string, unknown>>;

/** NFD, combining marks removed, lower case, trimmed: "Élevé " → "eleve". */
export function normaliser(texte: string): string {
  return texte
    .normalize('NFD')
    .replace(/[\u0300-\u036f]/g, '')
    .toLowerCase()
    .trim();
}

function enTexte(valeur: unknown): string {
  if (valeur === null || valeur === undefined) return '';
  if (typeof valeur === 'string') return valeur;
  if (typeof valeur === 'number' || typeof valeur === 'boolean') return String(valeur);
  return JSON.stringify(valeur);
}

/**
 * Records are never changed in place (every load gives new objects), so the
 * normalised text of each can be kept until the record itself is dropped.
 */
const textesRecherche = new WeakMap<object, string>();

/** Normalised accented values: statuses, options and names repeat from record to record. */
const valeursNormalisees = new Map<string, string>();
const MAX_VALEURS_NORMALISEES = 50_000;

/** One value as the search sees it; ASCII text (ids, codes, dates, numbers) needs no decomposition. */
function valeurRecherche(valeur: unknown): string {
  const texte = enTexte(valeur);
  if (!/[^\x20-\x7e]/.test(texte)) return texte.toLowerCase();
  let normal = valeursNormalisees.get(texte);
  if (normal === undefined) {
    normal = texte
      .normalize('NFD')
      .replace(/[\u0300-\u036f]/g, '')
      .toLowerCase();
    if (valeursNormalisees.size >= MAX_VALEURS_NORMALISEES) valeursNormalisees.clear();
    valeursNormalisees.set(texte, normal);
  }
  return normal;
}

/**
 * Every property value of the record, system fields included, as one
 * normalised text (each value normalised on its own, which gives the same
 * text as normalising them joined, since a space ends any combining sequence).
 */
export function texteRecherche(enregistrement: Ligne): string {
  const connu = textesRecherche.get(enregistrement);
  if (connu !== undefined) return connu;
  const texte = Object.values(enregistrement).map(valeurRecherche).join(' ');
  textesRecherche.set(enregistrement, texte);
  return texte;
}

/** Records prepared per slice of idle time (or per timer tick where idle callbacks are missing). */
const TRANCHE_PREPARATION = 500;

/**
 * Builds the search texts of the records while the page is idle, so that the
 * first keystroke in the search field only filters. Returns the cancel.
 */
export function preparerRecherche(enregistrements: readonly Ligne[]): () => void {
  let suivant = 0;
  let minuteur: number | undefined;
  let inactif: number | undefined;
  const avancer = (reste: () => number) => {
    const fin = Math.min(enregistrements.length, suivant + TRANCHE_PREPARATION);
    while (suivant < fin && reste() > 1) texteRecherche(enregistrements[suivant++] as Ligne);
    if (suivant < enregistrements.length) planifier();
  };
  const planifier = () => {
    if (typeof window.requestIdleCallback === 'function') {
      inactif = window.requestIdleCallback((d) => {
        avancer(() => d.timeRemaining());
      });
    } else {
      minuteur = window.setTimeout(() => {
        avancer(() => 2);
      }, 16);
    }
  };
  planifier();
  return () => {
    if (inactif !== undefined) window.cancelIdleCallback(inactif);
    if (minuteur !== undefined) window.clearTimeout(minuteur);
  };
}

/** The field a sort column names; an unknown key sorts as text. */
function champTri(module: DefinitionModule, colonne: string): Pick<DefinitionChamp, 'cle' | 'type' | 'libelle'> {
  return module.champs.find((c) => c.cle === colonne) ?? { cle: colonne, type: 'texte', libelle: colonne };
}

/**
 * Sorted lists per list of records and sort. The record store hands out the
 * same list while its table is unchanged, so a module opened again with the
 * same sort skips sorting 20 000 records.
 */
const listesTriees = new WeakMap<readonly Ligne[], Map<string, readonly Ligne[]>>();

/** The records in sort order; no sort when the column is empty. Shared: never changed. */
export function trier<T extends Ligne>(module: DefinitionModule, enregistrements: readonly T[], colonne: string, sens: Sens): readonly T[] {
  if (colonne === '') return enregistrements;
  let parTri = listesTriees.get(enregistrements);
  if (parTri === undefined) {
    parTri = new Map();
    listesTriees.set(enregistrements, parTri);
  }
  const cle = `${module.id}|${colonne}|${sens}`;
  let triee = parTri.get(cle) as readonly T[] | undefined;
  if (triee === undefined) {
    const champ = champTri(module, colonne);
    // A list that a few saves changed: the older list's sorted copy, patched.
    const origine = origineDe(enregistrements);
    const trieeSource = origine === undefined ? undefined : (listesTriees.get(origine.source as readonly Ligne[])?.get(cle) as readonly T[] | undefined);
    triee =
      origine !== undefined && trieeSource !== undefined
        ? rederiver(enregistrements, trieeSource, origine.ids, () => true, comparateurEnregistrements<T>(champ, sens))
        : trierEnregistrements(enregistrements, champ, sens);
    parTri.set(cle, triee);
  }
  return triee;
}

/**
 * Filter and search over an already sorted list. Filtering keeps the order,
 * so this equals filtering first and sorting after. With nothing to filter
 * the sorted list itself comes back, so that what is computed from the whole
 * list (indicators) can be kept with it.
 */
export function filtrer<T extends Ligne>(
  module: DefinitionModule,
  tries: readonly T[],
  recherche: string,
  filtre: string,
): readonly T[] {
  const statut = champStatut(module);
  const terme = normaliser(recherche);
  const tous = filtre === FILTRE_TOUS || statut === undefined;
  if (terme === '' && tous) return tries;

  let parCriteres = filtrees.get(tries);
  if (parCriteres === undefined) {
    parCriteres = new Map();
    filtrees.set(tries, parCriteres);
  }
  const cle = (t: string) => `${tous ? '' : filtre}\u0000${t}`;
  const connue = parCriteres.get(cle(terme));
  if (connue !== undefined) return connue as readonly T[];
  // A record holding the search text holds each of its beginnings: the
  // list of the longest beginning already searched is enough to filter.
  let depart: readonly Ligne[] = tries;
  for (let n = terme.length - 1; n >= 0; n -= 1) {
    const plusCourte = n === 0 && tous ? tries : parCriteres.get(cle(terme.slice(0, n)));
    if (plusCourte !== undefined) {
      depart = plusCourte;
      break;
    }
  }
  const resultat = depart.filter((e) => {
    if (!tous && e[statut.cle] !== filtre) return false;
    return terme === '' || texteRecherche(e).includes(terme);
  }) as readonly T[];
  if (parCriteres.size >= LISTES_FILTREES_MAX) parCriteres.delete(parCriteres.keys().next().value as string);
  parCriteres.set(cle(terme), resultat);
  return resultat;
}

/**
 * Filtered lists per sorted list and criteria, the oldest dropped first: a
 * keystroke that extends the search filters the list of the one before, and
 * Backspace finds its list ready (with its indicators, kept per list).
 */
const filtrees = new WeakMap<readonly Ligne[], Map<string, readonly Ligne[]>>();
const LISTES_FILTREES_MAX = 24;

export function listeVisible<T extends Ligne>(module: DefinitionModule, enregistrements: readonly T[], c: CriteresListe): readonly T[] {
  return filtrer(module, trier(module, enregistrements, c.colonne, c.sens), c.recherche, c.filtre);
}

/** Clicking the sorted column flips its direction; another column sorts ascending. */
export function basculerTri(actuel: { colonne: string; sens: Sens }, colonne: string): { colonne: string; sens: Sens } {
  if (actuel.colonne === colonne) return { colonne, sens: actuel.sens === 'asc' ? 'desc' : 'asc' };
  return { colonne, sens: 'asc' };
}

/** Header check box: select the visible records, or clear when all of them are already selected. */
export function basculerToutSelectionner(selection: readonly string[], visibles: readonly string[]): string[] {
  const choisis = new Set(selection);
  const tous = visibles.length > 0 && visibles.every((id) => choisis.has(id));
  return tous ? [] : [...visibles];
}

/** "3 éléments", "1 élément", then " (exemples)" and " · Lecture seule" as they apply. */
export function texteCompte(visibles: readonly Ligne[], peutEcrire: boolean): string {
  const n = visibles.length;
  let texte = `${n} ${n > 1 ? 'éléments' : 'élément'}`;
  if (n > 0 && visibles.every((e) => e.est_exemple === true)) texte += ' (exemples)';
  if (!peutEcrire) texte += ' · Lecture seule';
  return texte;
}
