import type { Page } from '@playwright/test';
import { NOM_BASE } from '../../client/src/records/db';

/**
 * Every store of the page's database with the bare IndexedDB API, in key
 * order: equal dumps mean nothing was changed.
 */
export function vidageBase(page: Page): Promise<Record<string, unknown[]>> {
  return page.evaluate(
    (nom) =>
      new Promise<Record<string, unknown[]>>((resoudre, rejeter) => {
        const ouverture = indexedDB.open(nom);
        ouverture.onerror = () => rejeter(ouverture.error);
        ouverture.onsuccess = () => {
          const db = ouverture.result;
          const noms = [...db.objectStoreNames];
          const tx = db.transaction(noms, 'readonly');
          const resultat: Record<string, unknown[]> = {};
          for (const n of noms) {
            const lecture = tx.objectStore(n).getAll();
            lecture.onsuccess = () => {
              resultat[n] = lecture.result as unknown[];
            };
          }
          tx.oncomplete = () => {
            db.close();
            resoudre(resultat);
          };
          tx.onerror = () => rejeter(tx.error);
        };
      }),
    NOM_BASE,
  );
}
