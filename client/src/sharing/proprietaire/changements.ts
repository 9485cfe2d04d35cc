/**
 * A counter of committed changes to what the sharing snapshot is made of
 * (module tables, accounts, meta values, profile). The pull cycle pushes a
 * snapshot only when it moved since the last push, so an idle farm costs the
 * page almost nothing while sharing is on.
 */
import { Dexie } from 'dexie';
import { TABLES_MODULES } from '../../records/catalogue';

const STORES_SNAPSHOT = new Set([...TABLES_MODULES, 'comptes', 'meta', 'parametres']);

let generation = 0;

// Parts are named "idb://{database}/{store}/{index}"; Dexie raises the event
// after commit, for this page's writes and for those of other pages.
Dexie.on('storagemutated', (parties) => {
  for (const partie of Object.keys(parties)) {
    if (!partie.startsWith('idb://')) continue;
    const chemin = partie.slice('idb://'.length).split('/');
    if (STORES_SNAPSHOT.has(chemin[1] ?? '')) {
      generation += 1;
      // Told once the event is over, never from inside Dexie's dispatch.
      for (const abonne of abonnes) queueMicrotask(abonne);
      return;
    }
  }
});

const abonnes = new Set<() => void>();

export function generationSnapshot(): number {
  return generation;
}

/** Calls `rappel` after each committed change the counter counts; returns the unsubscribe. */
export function suivreGeneration(rappel: () => void): () => void {
  const abonne = () => {
    rappel();
  };
  abonnes.add(abonne);
  return () => {
    abonnes.delete(abonne);
  };
}
