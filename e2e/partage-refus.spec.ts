// The owner's page against the real host when the LAN server refuses its
// snapshot: the switch says so and stays off, and a push refused later is
// shown on the team screen until a push is taken again. The refused snapshot
// holds a sale whose note is nested deeper than the host reads.
import { test, expect, type Page } from '@playwright/test';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { NOM_BASE } from '../client/src/records/db';
import { startHarness, type Harness } from './support/harness';
import { PageAcces } from './models/acces';

const artifacts = join(__dirname, 'artifacts');

let harness: Harness;
test.beforeAll(async () => {
  harness = await startHarness();
  mkdirSync(artifacts, { recursive: true });
});
test.afterAll(async () => harness.stop());

/** Writes (or, with `profondeur` null, removes) the nested sale straight into the page's database. */
function venteImbriquee(page: Page, profondeur: number | null): Promise<void> {
  return page.evaluate(
    ({ nom, profondeur }) =>
      new Promise<void>((resoudre, rejeter) => {
        const ouverture = indexedDB.open(nom);
        ouverture.onerror = () => rejeter(ouverture.error);
        ouverture.onsuccess = () => {
          const db = ouverture.result;
          const tx = db.transaction('ventes_avicoles', 'readwrite');
          const store = tx.objectStore('ventes_avicoles');
          if (profondeur === null) {
            store.delete('vente-imbriquee');
          } else {
            let note: unknown = 'fond';
            for (let i = 0; i < profondeur; i += 1) note = [note];
            store.put({
              id: 'vente-imbriquee',
              op_uuid: 'op-imbriquee',
              version_enregistrement: 1,
              cree_le: '2026-11-28T05:30:00.000Z',
              modifie_le: '2026-11-28T05:30:00.000Z',
              est_exemple: false,
              est_formation: false,
              numero_bon: 'PMR-VT-0099',
              nom_client: 'Paquet abîmé',
              observations: note,
            });
          }
          tx.oncomplete = () => {
            db.close();
            resoudre();
          };
          tx.onerror = () => rejeter(tx.error);
        };
      }),
    { nom: NOM_BASE, profondeur },
  );
}

async function creerCollaborateur(page: Page, nom: string, identifiant: string): Promise<void> {
  await page.getByTestId('collab-nom').fill(nom);
  await page.getByTestId('collab-id').fill(identifiant);
  await page.getByTestId('collab-mdp').fill('secret1');
  await page.getByTestId('collab-pin').fill('123456');
  await page.getByTestId('btn-creer-collab').click();
}

test('a snapshot the server refuses: no "Actif" at the start, an alert for a later push', async ({ page }) => {
  await page.setViewportSize({ width: 1280, height: 900 });
  await page.goto(harness.url);
  await new PageAcces(page).creerProprietaire('chef');
  await page.getByTestId('nav-equipe').click();
  await expect(page.getByTestId('ecran-equipe')).toBeVisible();
  const badge = page.getByTestId('badge-serveur-wifi');
  const message = page.getByTestId('message-equipe');
  const alerte = page.getByTestId('alerte-partage-wifi');

  await venteImbriquee(page, 80);
  await page.getByTestId('btn-toggle-wifi').click();
  await expect(message).toContainText('Impossible de basculer le serveur Wi-Fi local : Snapshot JSON invalide');
  await expect(badge).toHaveText('Serveur Wi-Fi arrêté');
  await expect(page.getByTestId('btn-toggle-wifi')).toContainText('Activer le partage Wi-Fi local');

  await venteImbriquee(page, null);
  await page.getByTestId('btn-toggle-wifi').click();
  await expect(badge).toContainText('Actif · http://127.0.0.1:');
  await expect(alerte).toHaveCount(0);

  // The same sale comes back while sharing runs; the next change's push is refused.
  await venteImbriquee(page, 80);
  await creerCollaborateur(page, 'Awa Traoré', 'awa');
  await expect(alerte).toContainText(
    'Vos collaborateurs ne reçoivent plus vos derniers changements : le serveur Wi-Fi local a refusé les données de cet appareil (Snapshot JSON invalide',
  );
  await expect(badge).toContainText('Actif · ');
  await page.screenshot({ path: join(artifacts, 'partage-refuse-bureau.png') });
  await page.setViewportSize({ width: 360, height: 740 });
  await alerte.scrollIntoViewIfNeeded();
  await page.screenshot({ path: join(artifacts, 'partage-refuse-telephone.png') });
  await page.setViewportSize({ width: 1280, height: 900 });

  // Mended: the next push is taken and the alert goes.
  await venteImbriquee(page, null);
  await creerCollaborateur(page, 'Binta Diallo', 'binta');
  await expect(alerte).toHaveCount(0);
});
