import { test, expect, type Locator, type Page } from '@playwright/test';
import { mkdirSync, readFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { startHarness, type Harness } from './support/harness';
import { PageAcces } from './models/acces';
import { PageCadre } from './models/cadre';
import { EcranModule } from './models/ecran-module';
import { FormulaireEnregistrement } from './models/formulaire';
import { PageTableauDeBord } from './models/tableau-de-bord';

const artifacts = join(__dirname, 'artifacts');
// The audit engine is a test tool: injected into the page here, never bundled with the client.
// The page's policy refuses inline script tags, so the engine is evaluated
// through the browser's debugging channel instead, which that policy does not govern.
const AXE = readFileSync(resolve(__dirname, '..', 'node_modules', 'axe-core', 'axe.min.js'), 'utf8');
const REGLES_WCAG = ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa'];

interface ViolationAxe {
  id: string;
  impact: string | null;
  help: string;
  nodes: { target: unknown[] }[];
}

declare global {
  interface Window {
    axe?: {
      run(contexte: Document, options: object): Promise<{ violations: ViolationAxe[] }>;
    };
  }
}

type Theme = 'clair' | 'sombre';
const LARGEURS = [
  { nom: 'telephone', largeur: 360, hauteur: 740 },
  { nom: 'bureau', largeur: 1280, hauteur: 800 },
] as const;

/** Runs the WCAG 2.1 A/AA rules on the whole page; each violation as one readable line. */
async function auditer(page: Page, ecran: string): Promise<string[]> {
  if (!(await page.evaluate(() => window.axe !== undefined))) await page.evaluate(AXE);
  const violations = await page.evaluate(async (tags) => {
    const axe = window.axe;
    if (axe === undefined) throw new Error('axe absent');
    const r = await axe.run(document, { runOnly: { type: 'tag', values: tags }, resultTypes: ['violations'] });
    return r.violations.map((v) => ({
      id: v.id,
      impact: v.impact,
      help: v.help,
      cibles: v.nodes.map((n) => n.target.map(String).join(' ')),
    }));
  }, REGLES_WCAG);
  return violations.map((v) => `${ecran} — ${v.id} (${v.impact ?? '?'}) ${v.help} → ${v.cibles.slice(0, 6).join(' | ')}`);
}

/** Resizes and waits until the frame has re-run its layout test for the new width. */
async function largeur(page: Page, l: { largeur: number; hauteur: number }): Promise<void> {
  await page.setViewportSize({ width: l.largeur, height: l.hauteur });
  const telephone = l.largeur < 640;
  await expect
    .poll(() => page.evaluate(() => document.documentElement.classList.contains('kestor-apk-phone')))
    .toBe(telephone);
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
}

/** The current screen audited at both widths; ends back on the desktop width. */
async function auditerLargeurs(page: Page, ecran: string, theme: Theme, trouvees: string[]): Promise<void> {
  for (const l of LARGEURS) {
    await largeur(page, l);
    trouvees.push(...(await auditer(page, `${ecran} ${l.largeur}px ${theme}`)));
  }
}

/** The theme read before any account: every screen of a fresh device opens in it. */
async function themeAppareil(page: Page, theme: Theme): Promise<void> {
  await page.addInitScript((t) => {
    if (localStorage.getItem('kestor-theme') === null) localStorage.setItem('kestor-theme', t);
  }, theme);
}

/** The focused element's ring: its outline width in px and the contrast of its colour with the surfaces. */
async function anneau(cible: Locator): Promise<{ largeur: number; style: string; contraste: number }> {
  return cible.evaluate((e) => {
    const rgb = (texte: string): number[] => (texte.match(/[\d.]+/g) ?? []).slice(0, 3).map(Number);
    const luminance = ([r = 0, g = 0, b = 0]: number[]): number => {
      const lin = (c: number) => (c / 255 <= 0.03928 ? c / 255 / 12.92 : ((c / 255 + 0.055) / 1.055) ** 2.4);
      return 0.2126 * lin(r) + 0.7152 * lin(g) + 0.0722 * lin(b);
    };
    const ratio = (a: number[], b: number[]) => {
      const [l1, l2] = [luminance(a), luminance(b)].sort((x, y) => y - x);
      return ((l1 ?? 0) + 0.05) / ((l2 ?? 0) + 0.05);
    };
    const style = getComputedStyle(e);
    const racine = getComputedStyle(document.documentElement);
    const couleur = rgb(style.outlineColor);
    // Against both grounds a control can stand on: the page and the cards.
    const fonds = ['--kestor-page', '--kestor-surface'].map((v) => {
      const sonde = document.createElement('div');
      sonde.style.color = racine.getPropertyValue(v);
      document.body.append(sonde);
      const c = rgb(getComputedStyle(sonde).color);
      sonde.remove();
      return c;
    });
    return {
      largeur: parseFloat(style.outlineWidth),
      style: style.outlineStyle,
      contraste: Math.min(...fonds.map((f) => ratio(couleur, f))),
    };
  });
}

async function verifierAnneau(cible: Locator, quoi: string): Promise<void> {
  const a = await anneau(cible);
  expect(a.style, quoi).toBe('solid');
  expect(a.largeur, quoi).toBeGreaterThanOrEqual(2);
  expect(a.largeur, quoi).toBeLessThanOrEqual(3);
  expect(a.contraste, quoi).toBeGreaterThanOrEqual(3);
}

/** A picture of the focused element and what surrounds it. */
async function photoFocus(page: Page, cible: Locator, nom: string): Promise<void> {
  const boite = await cible.boundingBox();
  if (boite === null) throw new Error(`${nom} : élément non affiché`);
  const vue = page.viewportSize() ?? { width: 1280, height: 800 };
  const x = Math.max(0, boite.x - 24);
  const y = Math.max(0, boite.y - 24);
  await page.screenshot({
    path: join(artifacts, nom),
    clip: { x, y, width: Math.min(vue.width - x, boite.width + 48), height: Math.min(vue.height - y, boite.height + 48) },
  });
}

const focusDansPrincipal = (page: Page) => page.evaluate(() => document.querySelector('main')?.contains(document.activeElement) ?? false);

test.describe('accessibilité', () => {
  let harness: Harness;
  test.beforeAll(async () => {
    harness = await startHarness();
    mkdirSync(artifacts, { recursive: true });
  });
  test.afterAll(async () => harness.stop());

  for (const theme of ['clair', 'sombre'] as const) {
    test(`aucune violation WCAG 2.1 A/AA sur les écrans principaux, thème ${theme}`, async ({ page }) => {
      const trouvees: string[] = [];
      await themeAppareil(page, theme);
      await page.setViewportSize({ width: 1280, height: 800 });
      await page.goto(harness.url);
      await expect(page.getByTestId('entete-reduit')).toBeVisible();
      await expect(page.locator('html')).toHaveAttribute('data-theme', theme);
      await auditerLargeurs(page, 'premier démarrage', theme, trouvees);

      await new PageAcces(page).creerProprietaire();
      const cadre = new PageCadre(page);
      const accueil = new PageTableauDeBord(page);
      await auditerLargeurs(page, 'tableau de bord vide', theme, trouvees);
      await accueil.chargerExemples.click();
      await expect(accueil.total).toHaveText('15');
      await auditerLargeurs(page, 'tableau de bord', theme, trouvees);

      // A module list with a row selected (the red delete button shows), its form and a record's sheet.
      await cadre.parLaBarreLaterale('nav-module1');
      const ecran = new EcranModule(page, 'module1');
      await expect(ecran.lignes()).toHaveCount(3);
      await ecran.lignes().first().getByRole('checkbox').check();
      await auditerLargeurs(page, 'liste module1', theme, trouvees);
      await ecran.ajouter.click();
      const form = new FormulaireEnregistrement(page, 'module1');
      await form.enregistrer.click();
      await expect(form.erreur('nom_client')).toBeVisible();
      await auditerLargeurs(page, 'formulaire module1 (erreurs)', theme, trouvees);
      await form.annuler.click();
      await ecran.ouvrir(await ecran.lignes().first().locator('td').nth(1).innerText());
      await expect(page.getByTestId('fiche-module1')).toBeVisible();
      await auditerLargeurs(page, 'fiche module1', theme, trouvees);
      await page.getByTestId('supprimer-fiche-module1').click();
      const suppression = page.getByTestId('modal-suppression');
      await expect(suppression).toBeVisible();
      await auditerLargeurs(page, 'dialogue de suppression', theme, trouvees);
      await suppression.getByRole('button', { name: 'Annuler' }).click();
      await expect(suppression).toHaveCount(0);

      await cadre.parLaBarreLaterale('nav-journal');
      await expect(page.getByTestId('table-journal').locator('tbody tr')).toHaveCount(2);
      await auditerLargeurs(page, 'journal', theme, trouvees);

      await page.getByTestId('bouton-parametres').click();
      await expect(page.locator('main h2').first()).toBeVisible();
      await auditerLargeurs(page, 'paramètres', theme, trouvees);

      await cadre.parLaBarreLaterale('nav-aide');
      await auditerLargeurs(page, 'aide', theme, trouvees);
      await cadre.parLaBarreLaterale('nav-apropos');
      await auditerLargeurs(page, 'à propos', theme, trouvees);

      // The phone's main menu, open over the screen.
      await largeur(page, LARGEURS[0]);
      await cadre.boutonMenu.click();
      await expect(cadre.menuPrincipal).toBeVisible();
      trouvees.push(...(await auditer(page, `menu principal 360px ${theme}`)));
      await cadre.boutonMenu.click();
      await expect(cadre.menuPrincipal).toHaveCount(0);
      await largeur(page, LARGEURS[1]);

      await cadre.boutonVerrouiller.click();
      await expect(page.getByTestId('ecran-connexion')).toBeVisible();
      await auditerLargeurs(page, 'verrouillage', theme, trouvees);

      expect(trouvees, trouvees.join('\n')).toEqual([]);
    });
  }

  test('au clavier : lien d’évitement, focus après chaque changement de vue', async ({ page }) => {
    await page.setViewportSize({ width: 1280, height: 800 });
    await page.goto(harness.url);
    await new PageAcces(page).creerProprietaire();
    const accueil = new PageTableauDeBord(page);
    const titreAccueil = accueil.ecran.locator('h1');
    // Signing in lands on the dashboard's heading, not on the page's body.
    await expect(titreAccueil).toBeFocused();

    // After a reload (the sign-in is kept) the first Tab reaches the skip link, shown on top.
    await page.reload();
    await expect(accueil.ecran).toBeVisible();
    await page.keyboard.press('Tab');
    const evitement = page.getByTestId('lien-aller-contenu');
    await expect(evitement).toBeFocused();
    await expect(evitement).toHaveText('Aller au contenu');
    const boite = await evitement.boundingBox();
    expect(boite?.width ?? 0).toBeGreaterThan(80);
    await verifierAnneau(evitement, 'lien d’évitement');
    await photoFocus(page, evitement, 'a11y-focus-evitement-clair.png');
    await page.keyboard.press('Enter');
    await expect(titreAccueil).toBeFocused();
    // The next Tab goes on inside the content: the examples button.
    await page.keyboard.press('Tab');
    await expect(accueil.chargerExemples).toBeFocused();
    await verifierAnneau(accueil.chargerExemples, 'bouton des exemples');
    await photoFocus(page, accueil.chargerExemples, 'a11y-focus-bouton-clair.png');

    // The button goes away once the examples are in: focus to the heading.
    await page.keyboard.press('Enter');
    await expect(accueil.total).toHaveText('15');
    await expect(titreAccueil).toBeFocused();

    // Opening a module from the side bar: its heading.
    await page.getByTestId('nav-module1').focus();
    await page.keyboard.press('Enter');
    const ecran = new EcranModule(page, 'module1');
    await expect(ecran.lignes()).toHaveCount(3);
    await expect(ecran.ecran.locator('h1')).toBeFocused();
    await photoFocus(page, ecran.ecran.locator('h1'), 'a11y-focus-titre-module-clair.png');

    // The search box: the ring is on the whole box, the field inside draws none.
    await ecran.recherche.focus();
    const boiteRecherche = page.locator('.kestor-ws-recherche');
    await verifierAnneau(boiteRecherche, 'recherche');
    await photoFocus(page, boiteRecherche, 'a11y-focus-recherche-clair.png');

    // "Ajouter": the first field.
    await ecran.ajouter.focus();
    await page.keyboard.press('Enter');
    const form = new FormulaireEnregistrement(page, 'module1');
    await expect(form.champ('numero_bon')).toBeFocused();
    await verifierAnneau(form.champ('numero_bon'), 'champ du formulaire');
    await photoFocus(page, form.champ('numero_bon'), 'a11y-focus-champ-clair.png');

    // A refused save: the first field to correct, past the prefilled ones.
    await form.enregistrer.focus();
    await page.keyboard.press('Enter');
    await expect(form.erreur('nom_client')).toBeVisible();
    await expect(form.champ('nom_client')).toBeFocused();
    await form.champ('nom_client').fill('Maquis Chez Tantie');
    await page.keyboard.press('Tab');
    await form.enregistrer.focus();
    await page.keyboard.press('Enter');
    await expect(form.erreur('quantite')).toBeVisible();
    await expect(form.champ('quantite')).toBeFocused();

    // A save: back on the list, focus on its heading.
    for (const cle of ['categorie_vente', 'conditionnement', 'mode_paiement', 'statut']) await form.champ(cle).selectOption({ index: 1 });
    await form.remplir({ quantite: '10', prix_unitaire: '3500', montant_verse: '35000' });
    await form.enregistrer.focus();
    await page.keyboard.press('Enter');
    await expect(ecran.message).toContainText('Enregistrement créé avec succès.');
    await expect(ecran.lignes()).toHaveCount(4);
    await expect(ecran.ecran.locator('h1')).toBeFocused();

    // "Ouvrir": the sheet's heading.
    await ecran.ligne('Maquis Chez Tantie').getByRole('button', { name: 'Ouvrir' }).focus();
    await page.keyboard.press('Enter');
    await expect(page.getByTestId('fiche-module1').locator('h2')).toBeFocused();

    // Back from the sheet: the list's heading again, not the page's body.
    await page.getByTestId('btn-retour-vue-module').click();
    await expect(ecran.ecran.locator('h1')).toBeFocused();
    expect(await focusDansPrincipal(page)).toBe(true);
  });

  test('anneau de focus dans les deux thèmes, journal défilant au clavier à 360 px', async ({ page }) => {
    await themeAppareil(page, 'sombre');
    await page.setViewportSize({ width: 1280, height: 800 });
    await page.goto(harness.url);
    // The sign-in form's fields too.
    await page.getByTestId('champ-identifiant').focus();
    await verifierAnneau(page.getByTestId('champ-identifiant'), 'premier démarrage (sombre)');
    await new PageAcces(page).creerProprietaire();
    const accueil = new PageTableauDeBord(page);
    await accueil.chargerExemples.click();
    await expect(accueil.total).toHaveText('15');
    await expect(page.locator('html')).toHaveAttribute('data-theme', 'sombre');

    await page.getByTestId('nav-module1').click();
    const ecran = new EcranModule(page, 'module1');
    await expect(ecran.lignes()).toHaveCount(3);
    await ecran.lignes().first().getByRole('checkbox').check();
    const supprimer = page.getByTestId('btn-supprimer-selection');
    await supprimer.focus();
    await page.keyboard.press('Shift+Tab');
    await page.keyboard.press('Tab');
    await expect(supprimer).toBeFocused();
    await verifierAnneau(supprimer, 'suppression (sombre)');
    await photoFocus(page, supprimer, 'a11y-focus-supprimer-sombre.png');
    await ecran.recherche.focus();
    await verifierAnneau(page.locator('.kestor-ws-recherche'), 'recherche (sombre)');
    await photoFocus(page, page.locator('.kestor-ws-recherche'), 'a11y-focus-recherche-sombre.png');
    await ecran.ajouter.click();
    const form = new FormulaireEnregistrement(page, 'module1');
    await expect(form.champ('numero_bon')).toBeFocused();
    await verifierAnneau(form.champ('numero_bon'), 'champ (sombre)');
    await photoFocus(page, form.champ('numero_bon'), 'a11y-focus-champ-sombre.png');
    await form.annuler.click();

    // The journal at 360 px: its table scrolls sideways, and Tab then the arrow keys move it.
    await page.setViewportSize({ width: 360, height: 740 });
    const cadre = new PageCadre(page);
    await cadre.parLeMenu('drawer-journal');
    const defilant = page.getByRole('region', { name: "Entrées du journal d'audit" });
    await expect(defilant).toBeVisible();
    expect(await defilant.evaluate((e) => e.scrollWidth > e.clientWidth)).toBe(true);
    await page.getByTestId('btn-verifier-journal').focus();
    await page.keyboard.press('Tab');
    await expect(defilant).toBeFocused();
    await verifierAnneau(defilant, 'journal (sombre)');
    for (let i = 0; i < 4; i += 1) await page.keyboard.press('ArrowRight');
    await expect.poll(() => defilant.evaluate((e) => e.scrollLeft)).toBeGreaterThan(0);
    await page.screenshot({ path: join(artifacts, 'a11y-journal-360-sombre.png') });
  });
});
