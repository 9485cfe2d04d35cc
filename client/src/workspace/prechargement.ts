/**
 * Reading ahead: once the working frame shows, the module tables are read
 * and their lists prepared (training filter, the list's remembered sort, the
 * indicators, the search texts) in short steps that leave the page free
 * between them. Opening a module then
 * draws its list in its first render instead of reading thousands of records
 * first. Nothing is kept that the screens would not keep anyway: the copies
 * are the record store's, dropped as soon as their table changes.
 */
import { MODULES, type DefinitionModule, type ValeursModule } from '../records/catalogue';
import type { Contexte } from '../records/contexte';
import { valeursIndicateurs } from './colonnes';
import { chargerEnregistrements } from './donnees';
import { filtrer, texteRecherche, trier } from './listeVisible';
import { lireMemoire } from './memoire';

/** Left to the screen just shown for its own first paint and reads. */
export const DELAI_PRECHARGEMENT_MS = 200;

/** A yield to the page between two steps, each of which stays short. */
function ceder(): Promise<void> {
  return new Promise((resolve) => {
    window.setTimeout(resolve, 0);
  });
}

/** Search texts made per step: a few milliseconds of work in the slower engine. */
const TRANCHE_TEXTES = 250;

async function preparerListe(
  ctx: Contexte,
  module: DefinitionModule,
  formation: boolean,
  devise: string,
  arrete: () => boolean,
): Promise<readonly ValeursModule[]> {
  const enregistrements = await chargerEnregistrements(ctx, module.table, formation);
  if (arrete()) return [];
  await ceder();
  if (arrete()) return [];
  const memoire = lireMemoire(module);
  const tries = trier(module, enregistrements, memoire.colonne, memoire.sens);
  await ceder();
  if (arrete()) return [];
  valeursIndicateurs(module, filtrer(module, tries, memoire.recherche, memoire.filtre), devise);
  return tries;
}

/** So that the first keystroke in a search field only filters. */
async function preparerTextes(liste: readonly ValeursModule[], arrete: () => boolean): Promise<void> {
  for (let debut = 0; debut < liste.length; debut += TRANCHE_TEXTES) {
    await ceder();
    if (arrete()) return;
    for (const e of liste.slice(debut, debut + TRANCHE_TEXTES)) texteRecherche(e);
  }
}

/**
 * Prepares every module's list, one module after the other, then their
 * search texts, starting after `DELAI_PRECHARGEMENT_MS`. Returns the stop (a
 * step under way finishes, no other starts). A failed read is left to the
 * screen, which reports it.
 */
export function prechargerModules(ctx: Contexte, formation: boolean, devise: string): () => void {
  let arret = false;
  const arrete = () => arret;
  const minuteur = window.setTimeout(() => {
    void (async () => {
      const listes: (readonly ValeursModule[])[] = [];
      for (const module of MODULES) {
        await ceder();
        if (arrete()) return;
        try {
          listes.push(await preparerListe(ctx, module, formation, devise, arrete));
        } catch {
          // The screen reads the table again when it opens and says what went wrong.
        }
      }
      for (const liste of listes) await preparerTextes(liste, arrete);
    })();
  }, DELAI_PRECHARGEMENT_MS);
  return () => {
    arret = true;
    window.clearTimeout(minuteur);
  };
}
