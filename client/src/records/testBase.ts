/** Test helper: a fresh in-memory database with a hand-driven clock and numbered ids. */
import { IDBFactory, IDBKeyRange } from 'fake-indexeddb';
import { creerContexte, type Contexte } from './contexte';
import { ouvrirBase } from './db';

export interface BaseDeTest {
  ctx: Contexte;
  /** The in-memory factory holding the database, for a second connection to it. */
  fabrique: IDBFactory;
  /** The clock's current value in ms; tests move it by hand. */
  horloge: { ms: number };
}

export const DEBUT_MS = Date.parse('2026-11-28T05:30:00.000Z');

export async function baseDeTest(): Promise<BaseDeTest> {
  // A new factory per test: nothing survives from one test to the next.
  const fabrique = new IDBFactory();
  const db = await ouvrirBase({ indexedDB: fabrique, IDBKeyRange });
  const horloge = { ms: DEBUT_MS };
  let compteur = 0;
  const ctx = creerContexte(db, {
    maintenant: () => horloge.ms,
    uuid: () => {
      compteur += 1;
      return `00000000-0000-4000-8000-${String(compteur).padStart(12, '0')}`;
    },
  });
  return { ctx, fabrique, horloge };
}
