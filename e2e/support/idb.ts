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

/**
 * n sales written straight into the page's database, bypassing the screens
 * (the page reads them again: its copies no longer match the store's count).
 */
export function semerVentes(page: Page, n: number, suffixeClient = ''): Promise<void> {
  return page.evaluate(
    ({ nom, n, suffixe }) =>
      new Promise<void>((resoudre, rejeter) => {
        const ouverture = indexedDB.open(nom);
        ouverture.onerror = () => rejeter(ouverture.error);
        ouverture.onsuccess = () => {
          const db = ouverture.result;
          const tx = db.transaction('ventes_avicoles', 'readwrite');
          const store = tx.objectStore('ventes_avicoles');
          for (let i = 0; i < n; i += 1) {
            store.put({
              id: `vente-${String(i).padStart(6, '0')}`,
              op_uuid: `op-${i}`,
              version_enregistrement: 1,
              cree_le: '2026-11-28T05:30:00.000Z',
              modifie_le: '2026-11-28T05:30:00.000Z',
              est_exemple: false,
              est_formation: false,
              numero_bon: `PMR-VT-${String(i).padStart(5, '0')}`,
              date_vente: '28/11/2026',
              nom_client: `Client ${i} — Étal Marché Total (Bacongo)${suffixe}`,
              quantite: 10 + (i % 50),
              prix_unitaire: 4200,
              montant_total: (10 + (i % 50)) * 4200,
              observations: 'Bande B-09 à 43 jours (poids moyen 2,1 kg vif) ; livrés en caisses aérées à 5 h 30.',
            });
          }
          tx.oncomplete = () => {
            db.close();
            resoudre();
          };
          tx.onerror = () => rejeter(tx.error);
        };
      }),
    { nom: NOM_BASE, n, suffixe: suffixeClient },
  );
}
