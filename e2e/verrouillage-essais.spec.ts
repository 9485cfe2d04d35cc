import { test, expect, type Page } from '@playwright/test';
import { join } from 'node:path';
import { startHarness, type Harness } from './support/harness';
import { PremierDemarrage } from './models/premier-demarrage';
import { Verrouillage } from './models/verrouillage';

const artifacts = join(__dirname, 'artifacts');
const PIN = '482913';
const FAUX = '000000';
const PIN_INCORRECT = 'Code PIN incorrect. Veuillez réessayer.';
const CLE_ESSAIS = 'kestor-essais-pin';
/** The wait message, whatever its number of seconds. */
const ATTENTE = /^Trop d'essais incorrects\. Nouvel essai possible dans \d+ s\.$/;

// The brake on wrong PINs of the lock screen, in Chromium with real storage,
// served by the harness. Every PIN check is a real PBKDF2 of 600 000
// iterations, and the waits (1 s, 2 s, 3 s) are real time.
let harness: Harness;
test.beforeAll(async () => {
  harness = await startHarness({ bridge: false });
});
test.afterAll(async () => harness.stop());

/** Creates the owner, then locks by hand: the lock screen of the device. */
async function proprietaireVerrouille(page: Page): Promise<Verrouillage> {
  await page.goto(harness.url);
  await new PremierDemarrage(page).creerDepuisEtape1('proprietaire', PIN);
  await expect(page.getByTestId('accueil')).toBeVisible();
  await page.getByTestId('bouton-verrouiller').click();
  const verrou = new Verrouillage(page);
  await expect(verrou.raison).toHaveText('Session verrouillée manuellement.');
  return verrou;
}

/** The stored count of consecutive wrong PINs of the device (0 when nothing is stored). */
function echecs(page: Page): Promise<number> {
  return page.evaluate((cle) => {
    const brut = localStorage.getItem(cle);
    return brut === null ? 0 : (JSON.parse(brut) as { echecs: number }).echecs;
  }, CLE_ESSAIS);
}

/** One wrong PIN, once the button accepts a try; returns when it was counted. */
async function pinFaux(verrou: Verrouillage, numero: number): Promise<void> {
  await expect(verrou.deverrouiller).toBeEnabled();
  await verrou.saisir(FAUX);
  await expect(verrou.erreur).toHaveText(PIN_INCORRECT);
  await expect(verrou.pin).toHaveValue('');
  await expect.poll(() => echecs(verrou.page)).toBe(numero);
}

test('après 5 PIN faux, chaque essai attend ; l’attente survit au rechargement ; le bon PIN déverrouille ensuite', async ({ page }) => {
  const verrou = await proprietaireVerrouille(page);

  for (let n = 1; n <= 5; n++) {
    await pinFaux(verrou, n);
    await expect(verrou.attente).toBeHidden();
    await expect(verrou.deverrouiller).toBeEnabled();
  }

  // The sixth wrong PIN: one second before the next try.
  await pinFaux(verrou, 6);
  await expect(verrou.attente).toHaveText("Trop d'essais incorrects. Nouvel essai possible dans 1 s.");
  await expect(verrou.deverrouiller).toBeDisabled();
  await expect(verrou.deverrouiller).toHaveText("Déverrouiller l'application");
  // The PIN can be typed meanwhile; Enter starts no check.
  await verrou.pin.fill(PIN);
  await verrou.pin.press('Enter');
  await expect(verrou.statut).toHaveText('PIN complet — prêt à déverrouiller');
  await expect.poll(() => echecs(page)).toBe(6);

  // Seventh (2 s) and eighth (3 s): the wait grows.
  await pinFaux(verrou, 7);
  await expect(verrou.attente).toHaveText(ATTENTE);
  await pinFaux(verrou, 8);
  await expect(verrou.attente).toHaveText(/dans [123] s\.$/);

  // A reload does not lift the brake.
  await page.reload();
  await expect(verrou.ecran).toBeVisible();
  await expect(verrou.attente).toHaveText(ATTENTE);
  await expect(verrou.deverrouiller).toBeDisabled();
  await expect(verrou.erreur).toBeHidden();

  // At the end of the wait the right PIN unlocks at once, and the count is reset.
  await expect(verrou.attente).toBeHidden();
  await expect(verrou.deverrouiller).toBeEnabled();
  await verrou.saisir(PIN);
  await expect(page.getByTestId('accueil')).toBeVisible();
  expect(await page.evaluate((cle) => localStorage.getItem(cle), CLE_ESSAIS)).toBeNull();
});

test('captures de l’écran de verrouillage pendant une attente', async ({ page }) => {
  await page.setViewportSize({ width: 1280, height: 800 });
  const verrou = await proprietaireVerrouille(page);
  // Fourteen wrong PINs already counted on this device: the next one waits the longest (10 s).
  await page.evaluate((cle) => {
    localStorage.setItem(cle, JSON.stringify({ echecs: 14, bloqueJusqua: 0 }));
  }, CLE_ESSAIS);
  await pinFaux(verrou, 15);
  await expect(verrou.attente).toHaveText(ATTENTE);
  await page.screenshot({ path: join(artifacts, 'verrouillage-attente-bureau.png'), fullPage: true });
  await page.setViewportSize({ width: 360, height: 740 });
  await expect(verrou.attente).toHaveText(ATTENTE);
  await expect(verrou.deverrouiller).toBeDisabled();
  await page.screenshot({ path: join(artifacts, 'verrouillage-attente-telephone.png'), fullPage: true });
});
