import { test, expect, type Locator, type Page } from '@playwright/test';
import { join } from 'node:path';
import { startHarness, type Harness } from './support/harness';
import { accountsScript } from './support/wrappers';
import { PageAcces } from './models/acces';
import { PageCadre } from './models/cadre';
import { DialogueProtectionNavigation } from './models/dialogues';
import { EcranModule } from './models/ecran-module';
import { FormulaireEnregistrement } from './models/formulaire';
import { PageJournal } from './models/journal';
import { PageTableauDeBord } from './models/tableau-de-bord';
import { Verrouillage } from './models/verrouillage';

// Navigation, input protection, roles, theme per account and the journal
// check in the real application (Chromium, real IndexedDB, the harness).
const artifacts = join(__dirname, 'artifacts');
const NOM_BASE = 'kestor_com_kestor_plumora_app';
const PIN_PROPRIETAIRE = '123456';
const PIN_LECTEUR = '246810';

declare global {
  interface Window {
    KestorComptes: { ajouterCompte(identifiant: string, pin: string, role: string): Promise<string> };
    __kestorBackHandled?: boolean;
  }
}

let harness: Harness;
test.beforeAll(async () => {
  harness = await startHarness();
});
test.afterAll(async () => harness.stop());

async function demarrer(page: Page, largeur: number, hauteur: number): Promise<PageCadre> {
  await page.setViewportSize({ width: largeur, height: hauteur });
  await page.goto(harness.url);
  await new PageAcces(page).creerProprietaire('proprietaire', PIN_PROPRIETAIRE);
  return new PageCadre(page);
}

/** A Back request as a platform back key sends it; resolves with whether the frame used it. */
function retourPlateforme(page: Page): Promise<boolean> {
  return page.evaluate(() => {
    window.__kestorBackHandled = false;
    window.dispatchEvent(new Event('kestor-back'));
    // The frame sets the flag while the event is dispatched.
    return (window.__kestorBackHandled as boolean | undefined) === true;
  });
}

/** The screen shown, by the element only that screen draws. */
function ecran(page: Page, nom: string): Locator {
  if (nom.startsWith('module')) return page.getByTestId(`ecran-module-${nom}`);
  return page.getByTestId(nom === 'accueil' ? 'accueil' : `ecran-${nom}`);
}

test('Retour remonte dix navigations dans l’ordre inverse, puis ne fait rien à l’accueil', async ({ page }) => {
  // Tablet width: the rail and the header's Back button are both shown.
  const cadre = await demarrer(page, 800, 1000);
  const parcours = ['module1', 'aide', 'module2', 'apropos', 'module3', 'journal', 'module4', 'aide', 'module5', 'apropos'];
  for (const nom of parcours) {
    await cadre.parLaBarreLaterale(`nav-${nom}`);
    await expect(ecran(page, nom)).toBeVisible();
  }
  // The screen already shown does not grow the history.
  await cadre.parLaBarreLaterale('nav-apropos');

  const attendus = ['accueil', ...parcours.slice(0, -1)].reverse();
  for (const nom of attendus) {
    await cadre.boutonRetourEntete.click();
    await expect(ecran(page, nom)).toBeVisible();
    if (nom.startsWith('module')) await expect(page.getByTestId(`nav-${nom}`)).toHaveClass(/\bactif\b/);
    if (nom === 'module5') {
      // On a module, Back first closes the module's own form and stays there.
      const formulaire = new FormulaireEnregistrement(page, nom);
      await new EcranModule(page, nom).ajouter.click();
      await expect(formulaire.formulaire).toBeVisible();
      await cadre.boutonRetourEntete.click();
      await expect(formulaire.formulaire).toHaveCount(0);
      await expect(ecran(page, nom)).toBeVisible();
    }
  }
  await expect(cadre.boutonRetourEntete).toHaveCount(0);
  expect(await retourPlateforme(page)).toBe(false);
  await expect(ecran(page, 'accueil')).toBeVisible();
});

test('un formulaire modifié retient la navigation : rester, Retour, quitter sans enregistrer', async ({ page }) => {
  const cadre = await demarrer(page, 1280, 800);
  const dialogue = new DialogueProtectionNavigation(page);
  await cadre.parLaBarreLaterale('nav-module1');
  await new EcranModule(page, 'module1').ajouter.click();
  const formulaire = new FormulaireEnregistrement(page, 'module1');
  await formulaire.champ('nom_client').fill('Awa Mabiala — Marché Total');

  await cadre.parLaBarreLaterale('nav-module2');
  await expect(dialogue.dialogue).toBeVisible();
  await expect(dialogue.dialogue).toContainText('Modifications non enregistrées');
  await expect(dialogue.dialogue).toContainText(
    'Un formulaire en cours comporte des modifications non enregistrées. Voulez-vous rester sur ce formulaire ou quitter sans enregistrer ?',
  );
  await page.screenshot({ path: join(artifacts, 'protection-navigation-bureau.png') });
  await dialogue.rester.click();
  await expect(dialogue.dialogue).toHaveCount(0);
  await expect(formulaire.champ('nom_client')).toHaveValue('Awa Mabiala — Marché Total');

  // Back while the question is open drops the pending navigation and keeps the form.
  await cadre.parLaBarreLaterale('nav-journal');
  await expect(dialogue.dialogue).toBeVisible();
  expect(await retourPlateforme(page)).toBe(true);
  await expect(dialogue.dialogue).toHaveCount(0);
  await expect(formulaire.champ('nom_client')).toHaveValue('Awa Mabiala — Marché Total');
  await expect(ecran(page, 'module1')).toBeVisible();

  // The module shown, chosen again: leaving without saving closes its form, and nothing is held after.
  await cadre.parLaBarreLaterale('nav-module1');
  await expect(dialogue.dialogue).toBeVisible();
  await dialogue.quitter.click();
  await expect(formulaire.formulaire).toHaveCount(0);
  await expect(new EcranModule(page, 'module1').ajouter).toBeVisible();
  await new EcranModule(page, 'module1').ajouter.click();
  await formulaire.champ('nom_client').fill('Awa Mabiala — Marché Total');

  // The main menu asks the same question (tablet width, where the menu exists).
  await page.setViewportSize({ width: 800, height: 1000 });
  await cadre.parLeMenu('drawer-module3');
  await expect(cadre.menuPrincipal).toBeHidden();
  await expect(dialogue.dialogue).toBeVisible();
  await dialogue.quitter.click();
  await expect(dialogue.dialogue).toHaveCount(0);
  await expect(ecran(page, 'module3')).toBeVisible();
  // The flag went with the form: the next navigation is not held.
  await cadre.parLaBarreLaterale('nav-aide');
  await expect(ecran(page, 'aide')).toBeVisible();
});

test('un lecteur ne voit ni paramètres, ni équipe, ni journal ; chaque compte garde son thème', async ({ page }) => {
  const cadre = await demarrer(page, 800, 1000);
  const html = page.locator('html');
  const interdits = ['parametres', 'equipe', 'journal'];

  // The owner has every entry (so the checks below can tell the difference).
  await expect(page.getByTestId('bouton-parametres')).toBeVisible();
  for (const nom of ['equipe', 'journal']) await expect(page.getByTestId(`nav-${nom}`)).toBeVisible();
  await cadre.boutonMenu.click();
  for (const nom of interdits) await expect(page.getByTestId(`drawer-${nom}`)).toBeVisible();
  await cadre.boutonMenu.click();
  await cadre.boutonTheme.click();
  await expect(html).toHaveAttribute('data-theme', 'sombre');

  await page.evaluate(await accountsScript());
  // Added while the application runs: the lock screen must offer it without a restart.
  await page.evaluate((pin) => window.KestorComptes.ajouterCompte('lecture', pin, 'lecteur'), PIN_LECTEUR);
  const verrou = new Verrouillage(page);
  await cadre.boutonVerrouiller.click();
  await verrou.saisir(PIN_LECTEUR, 'lecture');
  await expect(page.getByTestId('accueil')).toBeVisible();

  // Nothing gated anywhere: header, rail, main menu, Plus menu, nor the examples button.
  await expect(page.getByTestId('bouton-parametres')).toHaveCount(0);
  for (const nom of interdits) await expect(page.getByTestId(`nav-${nom}`)).toHaveCount(0);
  await expect(page.getByTestId('nav-aide')).toBeVisible();
  await cadre.boutonMenu.click();
  await expect(cadre.menuPrincipal).toBeVisible();
  for (const nom of interdits) await expect(page.getByTestId(`drawer-${nom}`)).toHaveCount(0);
  await expect(page.getByTestId('drawer-aide')).toBeVisible();
  await cadre.boutonMenu.click();
  await expect(new PageTableauDeBord(page).chargerExemples).toHaveCount(0);
  await page.setViewportSize({ width: 360, height: 740 });
  await cadre.barreBas.getByTestId('btn-nav-plus').click();
  await expect(cadre.menuPlus).toBeVisible();
  for (const nom of interdits) await expect(page.getByTestId(`plus-${nom}`)).toHaveCount(0);
  await expect(page.getByTestId('plus-aide')).toBeVisible();
  await page.screenshot({ path: join(artifacts, 'menu-plus-lecteur-telephone.png') });
  await cadre.menuPlus.getByTestId('plus-aide').click();
  await page.setViewportSize({ width: 800, height: 1000 });

  // The reader has no theme of its own yet: the device's (dark) one; its own choice then sticks to it.
  await expect(html).toHaveAttribute('data-theme', 'sombre');
  await cadre.boutonTheme.click();
  await expect(html).toHaveAttribute('data-theme', 'clair');

  await cadre.boutonVerrouiller.click();
  await verrou.saisir(PIN_PROPRIETAIRE, 'proprietaire');
  await expect(cadre.entete).toBeVisible();
  await expect(html).toHaveAttribute('data-theme', 'sombre');
  await expect(page.getByTestId('nav-journal')).toBeVisible();

  await cadre.boutonVerrouiller.click();
  await verrou.saisir(PIN_LECTEUR, 'lecture');
  await expect(cadre.entete).toBeVisible();
  await expect(html).toHaveAttribute('data-theme', 'clair');
});

test('un module rouvert montre la vente enregistrée entre-temps dans un autre onglet', async ({ page, context }) => {
  const cadre = await demarrer(page, 1280, 800);
  const ventes = new EcranModule(page, 'module1');
  await cadre.parLaBarreLaterale('nav-module1');
  await expect(page.getByText(/^Aucun élément enregistré/)).toBeVisible();
  await cadre.parLaBarreLaterale('nav-accueil');

  // Another tab of the application on this device (same storage, its own session) saves a sale.
  const autre = await context.newPage();
  await autre.setViewportSize({ width: 1280, height: 800 });
  await autre.goto(harness.url);
  await new PageAcces(autre).deverrouiller(PIN_PROPRIETAIRE);
  await new PageCadre(autre).parLaBarreLaterale('nav-module1');
  const ailleurs = new EcranModule(autre, 'module1');
  await ailleurs.ajouter.click();
  const form = new FormulaireEnregistrement(autre, 'module1');
  await form.remplir({ nom_client: 'Awa Mabiala — Marché Total', quantite: '12', prix_unitaire: '4200', montant_verse: '0' });
  await form.enregistrer.click();
  await expect(ailleurs.ligne('Awa Mabiala')).toHaveCount(1);
  await autre.close();

  // The first tab kept the empty list in memory: the change elsewhere must not let it show that again.
  await cadre.parLaBarreLaterale('nav-module1');
  await expect(ventes.ligne('Awa Mabiala')).toHaveCount(1);
  await expect(ventes.compte).toHaveText('1 élément');
});

/** Rewrites one journal entry with the bare IndexedDB API, as someone editing the stored data would. */
function falsifierJournal(page: Page, action: string, details: string): Promise<void> {
  return page.evaluate(
    ({ nom, action, details }) =>
      new Promise<void>((resoudre, rejeter) => {
        const ouverture = indexedDB.open(nom);
        ouverture.onerror = () => rejeter(ouverture.error);
        ouverture.onsuccess = () => {
          const db = ouverture.result;
          const tx = db.transaction('journal', 'readwrite');
          const store = tx.objectStore('journal');
          const lecture = store.getAll();
          lecture.onsuccess = () => {
            const entree = (lecture.result as Record<string, unknown>[]).find((e) => e.action === action);
            if (entree === undefined) rejeter(new Error(`aucune entrée ${action}`));
            else store.put({ ...entree, details });
          };
          tx.oncomplete = () => {
            db.close();
            resoudre();
          };
          tx.onerror = () => rejeter(tx.error);
        };
      }),
    { nom: NOM_BASE, action, details },
  );
}

test('la vérification du journal signale l’entrée falsifiée dans IndexedDB', async ({ page }) => {
  const cadre = await demarrer(page, 1280, 800);
  await new PageTableauDeBord(page).chargerExemples.click();
  await expect(new PageTableauDeBord(page).total).toHaveText('15');
  await cadre.parLaBarreLaterale('nav-journal');
  const journal = new PageJournal(page);
  await journal.verifier.click();
  await expect(journal.resultat).toHaveText('Chaîne SHA-256 intacte (2 entrées).');
  await expect(journal.resultat).not.toHaveClass(/kestor-message-erreur/);

  await falsifierJournal(page, 'GENERATION_EXEMPLES', 'exemples=0');
  await journal.verifier.click();
  await expect(journal.resultat).toHaveText("Anomalie détectée à l'index 1.");
  await expect(journal.resultat).toHaveClass(/kestor-message-erreur/);
  await page.screenshot({ path: join(artifacts, 'journal-anomalie-bureau.png') });

  await falsifierJournal(page, 'INITIALISATION', 'falsifié');
  await journal.verifier.click();
  await expect(journal.resultat).toHaveText("Anomalie détectée à l'index 0.");
});
