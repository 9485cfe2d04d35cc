// Bundled into one script that the real-window benchmark runs in the window's
// page through WebDriver: the client's own record store, on the window's own
// database, to seed a profile and to time raw reads of its stores.
import { creerContexte, type Contexte } from '../../client/src/records/contexte';
import { ouvrirBase } from '../../client/src/records/db';
import { chargerExemples } from '../../client/src/records/store';
import { decomposerOuverture, mesurerLectures, type MesureLecture } from '../lectures';
import { semerVentes } from '../ventes';

let contexte: Promise<Contexte> | undefined;
function ctx(): Promise<Contexte> {
  contexte ??= ouvrirBase().then((db) => creerContexte(db));
  return contexte;
}

/** Loads the catalogue's examples, as the dashboard's button does. */
export async function exemples(): Promise<number> {
  return chargerExemples(await ctx(), 'proprietaire');
}

/** Seeds sales debut to fin - 1 of the benchmark's sequence; resolves with the time taken. */
export async function semer(debut: number, fin: number): Promise<number> {
  return semerVentes(await ctx(), debut, fin);
}

export async function lectures(table: string, fois: number): Promise<MesureLecture[]> {
  return mesurerLectures(await ctx(), table, fois);
}

/** The breakdown of a first opening, `fois` times. */
export async function decomposer(fois: number): Promise<Record<string, number>[]> {
  const tours: Record<string, number>[] = [];
  for (let i = 0; i < fois; i += 1) tours.push(await decomposerOuverture());
  return tours;
}
