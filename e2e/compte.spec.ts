import { test, expect, type Browser, type BrowserContext, type Locator, type Page } from '@playwright/test';
import { join } from 'node:path';
import { startHarness, type Harness } from './support/harness';
import { PremierDemarrage } from './models/premier-demarrage';
import { Verrouillage } from './models/verrouillage';

const artifacts = join(__dirname, 'artifacts');
const NOM_BASE = 'kestor_com_kestor_plumora_app';
const PIN = '482913';
const RAISON_DEMARRAGE = 'Saisissez votre code PIN à 6 chiffres pour accéder à vos données locales.';

// The account screens in the real application, in Chromium with real
// IndexedDB, served by the harness.
let harness: Harness;
test.beforeAll(async () => {
  harness = await startHarness({ bridge: false });
});
test.afterAll(async () => harness.stop());

async function ouvrir(page: Page): Promise<void> {
  await page.goto(harness.url);
}

/** The dashboard of `organisme` is shown, and the sign-in marker names the account `identifiant`. */
async function attendreSession(page: Page, identifiant: string, organisme: string): Promise<void> {
  // PBKDF2 with 600 000 iterations runs before the dashboard appears.
  await expect(page.getByTestId('accueil').locator('h1')).toHaveText(`Tableau de bord — ${organisme}`);
  const uid = await page.evaluate(() => sessionStorage.getItem('kestor-session-uid'));
  const comptes = await lireStore(page, 'comptes');
  expect(comptes.find((c) => c.id === uid)?.identifiant).toBe(identifiant);
}

/** Every row of one store, read with the bare IndexedDB API. */
function lireStore(page: Page, store: string): Promise<Record<string, unknown>[]> {
  return page.evaluate(
    ({ nom, store }) =>
      new Promise<Record<string, unknown>[]>((resoudre, rejeter) => {
        const ouverture = indexedDB.open(nom);
        ouverture.onerror = () => rejeter(ouverture.error);
        ouverture.onsuccess = () => {
          const lecture = ouverture.result.transaction(store).objectStore(store).getAll();
          lecture.onerror = () => rejeter(lecture.error);
          lecture.onsuccess = () => {
            ouverture.result.close();
            resoudre(lecture.result as Record<string, unknown>[]);
          };
        };
      }),
    { nom: NOM_BASE, store },
  );
}

/** Creates the owner in a first context and returns a new one on the same stored data: a new start of the application. */
async function nouveauDemarrage(browser: Browser): Promise<{ contexte: BrowserContext; page: Page }> {
  const premier = await browser.newContext();
  const page = await premier.newPage();
  await ouvrir(page);
  await new PremierDemarrage(page).creerDepuisEtape1('proprietaire', PIN);
  await attendreSession(page, 'proprietaire', 'Mon Entreprise');
  // IndexedDB and localStorage carry over; sessionStorage, like the browsing session, does not.
  const etat = await premier.storageState({ indexedDB: true });
  await premier.close();
  const contexte = await browser.newContext({ storageState: etat });
  const suivante = await contexte.newPage();
  await ouvrir(suivante);
  return { contexte, page: suivante };
}

test.describe('premier démarrage', () => {
  test('depuis l’étape 1 : le nom de la structure et le PIN tapé deux fois sont exigés, puis compte, profil et INITIALISATION', async ({
    page,
  }) => {
    await ouvrir(page);
    const assistant = new PremierDemarrage(page);
    await expect(assistant.etape).toHaveText('Étape 1 sur 2');
    await expect(assistant.identifiant).toHaveValue('proprietaire');
    await expect(assistant.pays).toHaveValue('CG');

    // The main button does not create an account without a name: it says so under the field, which takes the focus.
    await assistant.pin.fill(PIN);
    await assistant.confirmation.fill(PIN);
    await assistant.creer.click();
    await expect(assistant.erreur).toHaveText('Le nom de votre structure est obligatoire : il figure en tête de vos documents.');
    await expect(assistant.nomOrganisme).toBeFocused();
    await expect(assistant.nomOrganisme).toHaveAttribute('aria-invalid', 'true');
    expect(await assistant.nomOrganisme.locator('..').getByTestId('erreur-premier-demarrage').count()).toBe(1);
    // A PIN typed differently the second time is refused under the second field.
    await assistant.nomOrganisme.fill('Mon Entreprise');
    await assistant.confirmation.fill('482931');
    await assistant.creer.click();
    await expect(assistant.erreur).toHaveText('Les deux codes PIN ne correspondent pas : retapez le même code.');
    await expect(assistant.confirmation).toBeFocused();
    expect(await lireStore(page, 'comptes')).toEqual([]);

    await assistant.creerDepuisEtape1('proprietaire', PIN);
    await attendreSession(page, 'proprietaire', 'Mon Entreprise');

    const [compte] = await lireStore(page, 'comptes');
    expect(compte).toMatchObject({ identifiant: 'proprietaire', nom_complet: 'proprietaire', role: 'proprietaire', actif: true });
    expect(compte?.pin_hash_hex).toMatch(/^[0-9a-f]{64}$/);
    expect(await lireStore(page, 'parametres')).toEqual([
      expect.objectContaining({
        cle: 'structure',
        valeur: expect.objectContaining({ nomOrganisme: 'Mon Entreprise', villeSignature: 'Brazzaville', signataireFonction: 'Le Directeur' }),
      }),
    ]);
    expect(await lireStore(page, 'journal')).toEqual([
      expect.objectContaining({ action: 'INITIALISATION', utilisateur: 'proprietaire', cible: 'appareil_maitre', details: 'Mon Entreprise' }),
    ]);
    expect(await page.evaluate(() => localStorage.getItem('kestor-assistant-draft-v1'))).toBeNull();
  });

  test('chaque champ des deux étapes garde ce qui est tapé ; l’erreur d’une étape ne suit pas sur l’autre', async ({ page }) => {
    await page.setViewportSize({ width: 1280, height: 800 });
    await ouvrir(page);
    const assistant = new PremierDemarrage(page);
    // Typed key by key, as a user does: a stale maxlength or a lost input event shows here.
    const taper = async (champ: Locator, texte: string) => {
      await champ.fill('');
      await champ.pressSequentially(texte);
      await expect(champ).toHaveValue(texte);
    };
    await taper(assistant.nomOrganisme, 'Ferme avicole du Pool');
    await taper(assistant.identifiant, 'Awa.Diop');
    await taper(assistant.pin, '4829');
    await taper(assistant.confirmation, '4829');
    await assistant.pays.selectOption('CM');
    await assistant.creer.click();
    await expect(assistant.erreur).toHaveText('Le code PIN doit comporter exactement 6 chiffres.');

    await assistant.configurer.click();
    await expect(assistant.etape).toHaveText('Étape 2 sur 2');
    await expect(assistant.erreur).toHaveCount(0);
    const etape2 = {
      villeSignature: [assistant.villeSignature, 'Pointe-Noire'],
      signataireNom: [assistant.signataireNom, 'Awa Diop Mabiala'],
      signataireFonction: [assistant.signataireFonction, 'Gérante'],
    } as const;
    for (const [champ, texte] of Object.values(etape2)) await taper(champ, texte);
    const memoire = () => page.evaluate(() => JSON.parse(localStorage.getItem('kestor-assistant-draft-v1') ?? 'null') as unknown);
    expect(await memoire()).toEqual({
      etape: 2,
      identifiant: 'Awa.Diop',
      nomOrganisme: 'Ferme avicole du Pool',
      paysCode: 'CM',
      ...Object.fromEntries(Object.entries(etape2).map(([cle, [, texte]]) => [cle, texte])),
    });

    // An error made on step 2 is gone on step 1 too; step 1's fields take typing again.
    await assistant.creer.click();
    await expect(assistant.erreur).toHaveText('Le code PIN doit comporter exactement 6 chiffres.');
    await assistant.precedent.click();
    await expect(assistant.erreur).toHaveCount(0);
    await expect(assistant.pays).toHaveValue('CM');
    await expect(assistant.nomOrganisme).toHaveValue('Ferme avicole du Pool');
    await taper(assistant.identifiant, 'awa');
    await taper(assistant.pin, PIN);
    await taper(assistant.confirmation, PIN);
    await assistant.configurer.click();
    for (const [champ, texte] of Object.values(etape2)) await expect(champ).toHaveValue(texte);

    await assistant.creer.click();
    await attendreSession(page, 'awa', 'Ferme avicole du Pool');
    const [profil] = await lireStore(page, 'parametres');
    expect(profil?.valeur).toMatchObject({
      nomOrganisme: 'Ferme avicole du Pool',
      villeSignature: 'Pointe-Noire',
      signataireNom: 'Awa Diop Mabiala',
      signataireFonction: 'Gérante',
      paysCode: 'CM',
    });
  });

  test('un redémarrage au milieu du formulaire rend l’étape et les valeurs, jamais le PIN', async ({ page }) => {
    await ouvrir(page);
    const assistant = new PremierDemarrage(page);
    await assistant.nomOrganisme.fill('Ferme du Pool');
    await assistant.identifiant.fill('Awa');
    await assistant.pin.fill(PIN);
    await assistant.confirmation.fill(PIN);
    await assistant.pays.selectOption('SN');
    await assistant.configurer.click();
    await assistant.signataireFonction.fill('');
    expect(await page.evaluate(() => localStorage.getItem('kestor-assistant-draft-v1'))).not.toContain(PIN);

    await page.reload();
    await expect(assistant.etape).toHaveText('Étape 2 sur 2');
    await expect(assistant.villeSignature).toHaveValue('Brazzaville');
    await expect(assistant.signataireFonction).toHaveValue('');
    await assistant.precedent.click();
    await expect(assistant.nomOrganisme).toHaveValue('Ferme du Pool');
    await expect(assistant.identifiant).toHaveValue('Awa');
    await expect(assistant.pays).toHaveValue('SN');
    await expect(assistant.pin).toHaveValue('');
    await expect(assistant.confirmation).toHaveValue('');

    // Creating without the PIN is refused and keeps the step; with it, the emptied function is "Le Responsable".
    await assistant.creer.click();
    await expect(assistant.erreur).toHaveText('Le code PIN doit comporter exactement 6 chiffres.');
    await assistant.pin.fill(PIN);
    await assistant.confirmation.fill(PIN);
    await assistant.creer.click();
    await attendreSession(page, 'Awa', 'Ferme du Pool');
    const [profil] = await lireStore(page, 'parametres');
    expect(profil?.valeur).toMatchObject({ paysCode: 'SN', devise: 'FCFA', signataireFonction: 'Le Responsable' });
  });
});

test.describe('session et verrouillage', () => {
  test('un rechargement garde la session ; le verrouillage manuel la ferme', async ({ page }) => {
    await ouvrir(page);
    await new PremierDemarrage(page).creerDepuisEtape1('proprietaire', PIN);
    await attendreSession(page, 'proprietaire', 'Mon Entreprise');
    await page.reload();
    await attendreSession(page, 'proprietaire', 'Mon Entreprise');

    await page.getByTestId('bouton-verrouiller').click();
    const verrou = new Verrouillage(page);
    await expect(verrou.raison).toHaveText('Session verrouillée manuellement.');
    await page.reload();
    await expect(verrou.raison).toHaveText(RAISON_DEMARRAGE);
  });

  test('un nouveau démarrage montre l’écran de verrouillage et sa raison ; un PIN faux vide le champ', async ({ browser }) => {
    const { contexte, page } = await nouveauDemarrage(browser);
    const verrou = new Verrouillage(page);
    await expect(verrou.raison).toHaveText(RAISON_DEMARRAGE);
    await expect(verrou.compte).toHaveValue('proprietaire');
    await expect(verrou.statut).toHaveText('Saisissez vos 6 chiffres');

    await verrou.pin.pressSequentially('12a3');
    await expect(verrou.pin).toHaveValue('123');
    await expect(verrou.statut).toHaveText('3 / 6 chiffres saisis');
    await expect(verrou.points).toHaveCount(3);

    await verrou.saisir('000000');
    await expect(verrou.erreur).toHaveText('Code PIN incorrect. Veuillez réessayer.');
    await expect(verrou.pin).toHaveValue('');
    await expect(verrou.compte).toHaveValue('proprietaire');
    await expect(verrou.deverrouiller).toHaveText("Déverrouiller l'application");

    await verrou.saisir(PIN, 'inconnu');
    await expect(verrou.erreur).toHaveText('Identifiant introuvable sur cet appareil.');
    await contexte.close();
  });

  test('l’identifiant dans une autre casse et entouré d’espaces déverrouille', async ({ browser }) => {
    const { contexte, page } = await nouveauDemarrage(browser);
    await new Verrouillage(page).saisir(PIN, '  Proprietaire ');
    await attendreSession(page, 'proprietaire', 'Mon Entreprise');
    // Unlocking wrote the marker: a reload stays signed in.
    await page.reload();
    await attendreSession(page, 'proprietaire', 'Mon Entreprise');
    await contexte.close();
  });

  test('verrouillage automatique après 15 minutes sans saisie', async ({ page }) => {
    await page.clock.install();
    await ouvrir(page);
    await new PremierDemarrage(page).creerDepuisEtape1('proprietaire', PIN);
    await attendreSession(page, 'proprietaire', 'Mon Entreprise');

    await page.clock.runFor('10:00');
    // A key press restarts the 15 minutes.
    await page.keyboard.press('Shift');
    await page.clock.runFor('14:30');
    await expect(page.getByTestId('accueil')).toBeVisible();
    await page.clock.runFor('00:45');
    const verrou = new Verrouillage(page);
    await expect(verrou.raison).toHaveText("Verrouillage automatique après 15 minutes d'inactivité.");
    // The marker went with the lock.
    await page.reload();
    await expect(verrou.raison).toHaveText(RAISON_DEMARRAGE);
  });

  test('verrouillage au retour après 15 minutes en arrière-plan', async ({ page }) => {
    await page.clock.install();
    await ouvrir(page);
    await new PremierDemarrage(page).creerDepuisEtape1('proprietaire', PIN);
    await attendreSession(page, 'proprietaire', 'Mon Entreprise');

    // Headless Chromium never hides a page, so the page is told it was hidden.
    const visibilite = (etat: 'hidden' | 'visible') =>
      page.evaluate((v) => {
        Object.defineProperty(document, 'visibilityState', { value: v, configurable: true });
        document.dispatchEvent(new Event('visibilitychange'));
      }, etat);
    await visibilite('hidden');
    await page.clock.fastForward('05:00');
    await visibilite('visible');
    await expect(page.getByTestId('accueil')).toBeVisible();

    await visibilite('hidden');
    // Moves the clock without running the 15-second check, so only the visibility rule can lock here.
    await page.clock.setSystemTime((await page.evaluate(() => Date.now())) + 15 * 60_000);
    await visibilite('visible');
    await expect(new Verrouillage(page).raison).toHaveText('Verrouillage automatique après 15 minutes en arrière-plan.');
  });
});

test.describe('captures', () => {
  for (const [nom, largeur, hauteur] of [
    ['bureau', 1280, 800],
    ['tablette', 800, 1000],
    ['telephone', 360, 740],
  ] as const) {
    test(`premier démarrage et verrouillage (${nom})`, async ({ page }) => {
      await page.setViewportSize({ width: largeur, height: hauteur });
      await ouvrir(page);
      const assistant = new PremierDemarrage(page);
      await expect(assistant.identifiant).toBeVisible();
      await page.screenshot({ path: join(artifacts, `compte-premier-demarrage-${nom}.png`), fullPage: true });
      await assistant.creer.click();
      await expect(assistant.erreur).toBeVisible();
      await page.screenshot({ path: join(artifacts, `compte-premier-demarrage-erreur-nom-${nom}.png`), fullPage: true });
      await assistant.nomOrganisme.fill('Ferme avicole du Pool');
      await assistant.configurer.click();
      await assistant.signataireNom.fill('Awa Diop');
      await assistant.creer.click();
      await expect(assistant.erreur).toBeVisible();
      await page.screenshot({ path: join(artifacts, `compte-premier-demarrage-etape2-${nom}.png`), fullPage: true });
      await assistant.precedent.click();
      await assistant.creerDepuisEtape1('proprietaire', PIN);
      await expect(page.getByTestId('accueil')).toBeVisible();

      await page.getByTestId('bouton-verrouiller').click();
      const verrou = new Verrouillage(page);
      await verrou.pin.fill('4829');
      await page.screenshot({ path: join(artifacts, `compte-verrouillage-${nom}.png`), fullPage: true });
      await verrou.saisir('000000');
      await expect(verrou.erreur).toBeVisible();
      await page.screenshot({ path: join(artifacts, `compte-verrouillage-erreur-${nom}.png`), fullPage: true });
      // The title stays on one line and inside the card.
      const titre = page.locator('#titre-connexion');
      const carte = page.locator('.kestor-compte-carte');
      const [boiteTitre, boiteCarte] = [await titre.boundingBox(), await carte.boundingBox()];
      expect(boiteTitre!.x + boiteTitre!.width).toBeLessThanOrEqual(boiteCarte!.x + boiteCarte!.width);
      expect(await titre.evaluate((e) => e.scrollWidth <= e.clientWidth + 1)).toBe(true);
    });
  }
});
