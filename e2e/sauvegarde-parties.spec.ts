// A backup far larger than one bridge call may carry (4 MiB through the
// harness) reaches the real host in parts: the file on disk is read by Node's
// own crypto and restores; a refused part leaves nothing behind.
import { test, expect, type Page, type Request } from '@playwright/test';
import { mkdirSync, readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { NOM_BASE } from '../client/src/records/db';
import { startHarness, type Harness } from './support/harness';
import { dechiffrer } from './support/sauvegarde';
import { semerVentes, vidageBase } from './support/idb';
import { PageAcces } from './models/acces';
import { EcranParametres } from './models/parametres';

const artifacts = join(__dirname, 'artifacts');
const PHRASE = 'Poulailler été 2026';
const FICHES = 1500;
const LIMITE_APPEL = 4 * 2 ** 20;

let harness: Harness;
test.beforeAll(async () => {
  harness = await startHarness();
  mkdirSync(artifacts, { recursive: true });
});
test.afterAll(async () => harness.stop());

function dossier(): string {
  return join(harness.home, 'Documents', 'KESTOR Plumora');
}

function contenuDossier(): string[] {
  try {
    return readdirSync(dossier()).sort();
  } catch {
    return [];
  }
}

/** The commands the page sends to the host, with the size of each call. */
function suivreAppels(page: Page): { cmd: string; octets: number }[] {
  const appels: { cmd: string; octets: number }[] = [];
  page.on('request', (r: Request) => {
    if (!r.url().endsWith('/__bridge')) return;
    const corps = r.postDataBuffer() ?? Buffer.alloc(0);
    appels.push({ cmd: (JSON.parse(corps.toString()) as { cmd: string }).cmd, octets: corps.length });
  });
  return appels;
}

async function demarrer(page: Page): Promise<EcranParametres> {
  await page.setViewportSize({ width: 1280, height: 800 });
  await page.goto(harness.url);
  await new PageAcces(page).creerProprietaire();
  await semerVentes(page, FICHES);
  const ecran = new EcranParametres(page);
  await ecran.ouvrir();
  return ecran;
}

test('a backup of several megabytes is saved in parts, read by Node and restored', async ({ page }) => {
  const ecran = await demarrer(page);
  const appels = suivreAppels(page);
  const avant = new Set(contenuDossier());

  // The second part is held until the progress line has been looked at.
  let liberer: () => void = () => undefined;
  const libre = new Promise<void>((r) => {
    liberer = r;
  });
  let parties = 0;
  await page.route('**/__bridge', async (route) => {
    const { cmd } = JSON.parse(route.request().postData() ?? '{}') as { cmd?: string };
    if (cmd === 'ajouter_fichier_local' && ++parties === 2) await libre;
    await route.continue();
  });

  await ecran.exporter.click();
  await ecran.soumettre(PHRASE);
  // Progress moves with the parts: one part of about three is in. A part
  // takes about a second through the harness on a quiet machine, several on
  // a loaded one.
  await expect(page.getByTestId('progression-sauvegarde')).toHaveText(/^Enregistrement du fichier… [1-9]\d\u00a0%$/);
  await page.screenshot({ path: join(artifacts, 'sauvegarde-parties-progression.png') });
  liberer();
  // The outcome in the dialog, where the user is looking, and in the message line.
  await expect(ecran.resultat).toContainText(
    /Sauvegarde chiffrée AES-256-GCM créée\. Fichier enregistré dans : .*pmr-sauvegarde-\d+\.kestor\.json/,
  );
  await expect(ecran.message).toHaveText(
    /^Sauvegarde chiffrée AES-256-GCM créée\. Fichier enregistré dans : .*pmr-sauvegarde-\d+\.kestor\.json$/,
  );
  await page.screenshot({ path: join(artifacts, 'sauvegarde-parties-bureau.png') });
  await ecran.fermer.click();

  // One file, no temporary file left beside it.
  const nouveaux = contenuDossier().filter((f) => !avant.has(f));
  expect(nouveaux).toHaveLength(1);
  expect(nouveaux[0]).toMatch(/^pmr-sauvegarde-\d+\.kestor\.json$/);
  const fichier = readFileSync(join(dossier(), nouveaux[0] ?? ''));
  expect(fichier.length).toBeGreaterThan(LIMITE_APPEL);

  const commandes = appels.map((a) => a.cmd);
  expect(commandes).not.toContain('enregistrer_fichier_local');
  expect(commandes.filter((c) => c === 'debuter_fichier_local')).toHaveLength(1);
  expect(commandes.filter((c) => c === 'terminer_fichier_local')).toHaveLength(1);
  expect(commandes.filter((c) => c === 'ajouter_fichier_local').length).toBeGreaterThan(1);
  expect(Math.max(...appels.map((a) => a.octets))).toBeLessThan(LIMITE_APPEL);

  const payload = dechiffrer(fichier, PHRASE);
  const base = await vidageBase(page);
  expect(payload.ventes_avicoles).toEqual(base.ventes_avicoles);
  expect((payload.ventes_avicoles as unknown[]).length).toBe(FICHES);

  // Restored from that file into a database whose sales were changed.
  await page.evaluate(
    (nom) =>
      new Promise<void>((resoudre, rejeter) => {
        const ouverture = indexedDB.open(nom);
        ouverture.onsuccess = () => {
          const db = ouverture.result;
          const tx = db.transaction('ventes_avicoles', 'readwrite');
          tx.objectStore('ventes_avicoles').clear();
          tx.oncomplete = () => {
            db.close();
            resoudre();
          };
          tx.onerror = () => rejeter(tx.error);
        };
      }),
    NOM_BASE,
  );
  await ecran.preparerRestauration('grande.json', fichier, PHRASE);
  await expect(page.getByTestId('restauration-module1').locator('td')).toHaveText(['0', String(FICHES)]);
  await ecran.confirmerRestauration.click();
  await expect(ecran.message).toHaveText(`Sauvegarde restaurée : 5 module(s), ${FICHES} fiche(s).`);
  expect((await vidageBase(page)).ventes_avicoles).toEqual(base.ventes_avicoles);
});

test('a part the host refuses ends the save with its message and leaves no file', async ({ page }) => {
  const ecran = await demarrer(page);
  const avant = contenuDossier();
  const appels = suivreAppels(page);
  // The host's own answer to a full disk, given to the second part.
  let parties = 0;
  await page.route('**/__bridge', async (route) => {
    const { cmd } = JSON.parse(route.request().postData() ?? '{}') as { cmd?: string };
    if (cmd === 'ajouter_fichier_local' && ++parties === 2) {
      await route.fulfill({ json: { ok: false, erreur: 'Écriture fichier impossible : No space left on device' } });
      return;
    }
    await route.continue();
  });

  await ecran.exporter.click();
  await ecran.soumettre(PHRASE);
  const echec = "Échec d'enregistrement Windows : Écriture fichier impossible : No space left on device";
  // Shown as a failure, not as a confirmation: in the dialog, which stays open for another try, and in the message line.
  await expect(ecran.erreur).toHaveText(echec);
  await expect(ecran.erreur).toHaveAttribute('role', 'alert');
  await expect(ecran.resultat).toHaveCount(0);
  await expect(ecran.confirmer).toBeEnabled();
  await expect(ecran.message).toHaveText(echec);
  await expect(page.getByTestId('message-parametres')).toHaveAttribute('role', 'alert');
  await expect(ecran.derniereSauvegarde).toHaveText('Dernière sauvegarde : aucune sur cet appareil');
  await expect.poll(() => appels.map((a) => a.cmd).at(-1)).toBe('abandonner_fichier_local');
  expect(appels.map((a) => a.cmd)).not.toContain('terminer_fichier_local');
  // The first part had reached the disk; the abandon removed it.
  expect(contenuDossier()).toEqual(avant);

  for (const [nom, largeur, hauteur] of [
    ['tablette', 800, 1000],
    ['telephone', 360, 740],
  ] as const) {
    await page.setViewportSize({ width: largeur, height: hauteur });
    await page.screenshot({ path: join(artifacts, `sauvegarde-parties-echec-${nom}.png`) });
  }
});
