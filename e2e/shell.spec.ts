import { test, expect, type Page, type ConsoleMessage } from '@playwright/test';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { startHarness, type Harness } from './support/harness';
import { PageAcces } from './models/acces';
import { PageCadre } from './models/cadre';
import { PageJournal } from './models/journal';
import { PageTableauDeBord } from './models/tableau-de-bord';

const artifacts = join(__dirname, 'artifacts');

/** Collects console errors and warnings, page errors and CSP violations. */
function surveiller(page: Page): string[] {
  const problemes: string[] = [];
  page.on('console', (m: ConsoleMessage) => {
    if (m.type() === 'error' || m.type() === 'warning') problemes.push(`${m.type()}: ${m.text()}`);
  });
  page.on('pageerror', (e) => problemes.push(`pageerror: ${e.message}`));
  return problemes;
}

async function ouvrirAvecProprietaire(page: Page, url: string, capture?: string): Promise<PageCadre> {
  await page.goto(url);
  await expect(page.getByTestId('entete-reduit')).toBeVisible();
  if (capture !== undefined) await page.screenshot({ path: join(artifacts, capture) });
  await new PageAcces(page).creerProprietaire();
  return new PageCadre(page);
}

test.describe('cadre de l’application', () => {
  let harness: Harness;
  test.beforeAll(async () => {
    harness = await startHarness();
    mkdirSync(artifacts, { recursive: true });
  });
  test.afterAll(async () => harness.stop());

  test('premier démarrage, exemples, journal vérifié', async ({ page }) => {
    const problemes = surveiller(page);
    await page.setViewportSize({ width: 1280, height: 800 });
    const cadre = await ouvrirAvecProprietaire(page, harness.url, 'premier-demarrage-bureau.png');
    const accueil = new PageTableauDeBord(page);
    await expect(accueil.total).toHaveText('0');
    await accueil.chargerExemples.click();
    await expect(accueil.total).toHaveText('15');
    for (const id of ['module1', 'module2', 'module3', 'module4', 'module5']) await expect(accueil.badge(id)).toHaveText('3');
    await expect(accueil.chargerExemples).toHaveCount(0);
    await page.screenshot({ path: join(artifacts, 'accueil-bureau.png'), fullPage: true });

    await cadre.parLaBarreLaterale('nav-journal');
    const journal = new PageJournal(page);
    await expect(journal.lignes).toHaveCount(2);
    await expect(journal.lignes.first().locator('td').nth(2)).toHaveText('GENERATION_EXEMPLES');
    await expect(journal.lignes.last().locator('td').nth(2)).toHaveText('INITIALISATION');
    await journal.verifier.click();
    await expect(journal.resultat).toHaveText('Chaîne SHA-256 intacte (2 entrées).');
    await page.screenshot({ path: join(artifacts, 'journal-bureau.png') });

    // Locking keeps nothing of the frame on screen; unlocking comes back home.
    await cadre.boutonVerrouiller.click();
    await expect(page.getByTestId('ecran-connexion')).toContainText('Session verrouillée manuellement.');
    await expect(cadre.entete).toHaveCount(0);
    await expect(page.getByTestId('entete-reduit')).toBeVisible();
    await page.screenshot({ path: join(artifacts, 'verrouillage-bureau.png') });
    await new PageAcces(page).deverrouiller();
    await expect(accueil.total).toHaveText('15');
    expect(problemes).toEqual([]);
  });

  test('plages de largeur : bureau, tablette, téléphone', async ({ page }) => {
    const problemes = surveiller(page);
    await page.setViewportSize({ width: 1280, height: 800 });
    const cadre = await ouvrirAvecProprietaire(page, harness.url);

    // Desktop: 64 px header, 248 px side bar with full names, no bottom bar, no menu button.
    expect(await cadre.hauteur(cadre.entete)).toBe(64);
    expect(await cadre.largeur(cadre.barreLaterale)).toBe(248);
    await expect(page.getByTestId('nav-module1')).toHaveText("Ventes poulets de chair, alvéoles d'œufs et règlements marchés", {
      useInnerText: true,
    });
    await expect(cadre.boutonMenu).toBeHidden();
    await expect(cadre.barreBas).toBeHidden();
    await expect(page.getByAltText('Logo officiel KESTOR')).toBeVisible();
    await page.getByText('Masquer menu').click();
    await expect(cadre.barreLaterale).toBeHidden();
    await page.getByText('Afficher menu').click();
    await expect(cadre.barreLaterale).toBeVisible();

    // Tablet: an 80 px rail with short names, the header's Back button off the home screen.
    await page.setViewportSize({ width: 800, height: 1000 });
    await expect.poll(() => cadre.largeur(cadre.barreLaterale)).toBe(80);
    await expect(page.getByTestId('nav-module1')).toHaveText('Ventes & Œufs', { useInnerText: true });
    await expect(cadre.boutonMenu).toBeVisible();
    await expect(cadre.boutonMenu).toContainText('Modules');
    await expect(cadre.boutonRetourEntete).toHaveCount(0);
    await cadre.parLaBarreLaterale('nav-aide');
    await expect(cadre.boutonRetourEntete).toBeVisible();
    await expect(cadre.barreContextuelle).toBeHidden();
    await expect(cadre.barreBas).toBeHidden();
    await page.screenshot({ path: join(artifacts, 'aide-tablette.png') });
    await cadre.boutonRetourEntete.click();
    await expect(page.getByTestId('accueil')).toBeVisible();

    // Phone: class on the root, bottom bar, no side bar, 56 px header, 40 × 40 menu and lock buttons.
    await page.setViewportSize({ width: 360, height: 740 });
    await expect.poll(() => cadre.telephone()).toBe(true);
    await expect(cadre.barreLaterale).toBeHidden();
    await expect(cadre.barreBas).toBeVisible();
    expect(await cadre.hauteur(cadre.barreBas)).toBe(60);
    expect(await cadre.hauteur(cadre.entete)).toBe(56);
    for (const bouton of [cadre.boutonMenu, cadre.boutonVerrouiller]) {
      expect(await bouton.boundingBox()).toMatchObject({ width: 40, height: 40 });
    }
    await expect(page.getByText('Modules', { exact: true })).toBeHidden();
    await expect(cadre.boutonTheme).toBeHidden();
    await expect(page.getByTestId('sous-titre-accueil')).toBeHidden();
    await page.screenshot({ path: join(artifacts, 'accueil-telephone.png'), fullPage: true });

    await cadre.barreBas.getByTestId('btn-nav-plus').click();
    await expect(cadre.menuPlus).toBeVisible();
    await page.screenshot({ path: join(artifacts, 'menu-plus-telephone.png') });
    await cadre.menuPlus.getByTestId('plus-aide').click();
    await expect(cadre.barreContextuelle).toBeVisible();
    await expect(cadre.barreContextuelle).toContainText('Aide interactive');
    await expect(cadre.barreBas).toBeHidden();
    await cadre.boutonMenu.click();
    await expect(cadre.menuPrincipal).toBeVisible();
    await page.screenshot({ path: join(artifacts, 'menu-principal-telephone.png') });
    await page.getByTestId('drawer-apropos').click();
    await expect(page.getByTestId('ecran-apropos')).toBeVisible();
    await page.screenshot({ path: join(artifacts, 'apropos-telephone.png'), fullPage: true });
    await page.getByTestId('btn-retour-contextuel').click();
    await expect(page.getByTestId('ecran-aide')).toBeVisible();

    // Every frame button a phone user taps is at least 44 px high.
    for (const bouton of await page.locator('.kestor-bouton, .kestor-bouton-barre').all()) {
      if (await bouton.isVisible()) expect((await bouton.boundingBox())?.height).toBeGreaterThanOrEqual(44);
    }

    // 320 px: the header title is fitted to one line without overflowing.
    await page.setViewportSize({ width: 320, height: 640 });
    await expect
      .poll(() => cadre.titre.evaluate((e) => e.scrollWidth <= e.clientWidth + 0.5 && parseFloat(e.style.fontSize) <= 16.5))
      .toBe(true);
    for (const bouton of [cadre.boutonMenu, cadre.boutonVerrouiller]) {
      expect(await bouton.boundingBox()).toMatchObject({ width: 36, height: 36 });
    }
    // Back on a desktop width clears the fitting.
    await page.setViewportSize({ width: 1280, height: 800 });
    await expect.poll(() => cadre.titre.evaluate((e) => e.style.fontSize)).toBe('');
    expect(problemes).toEqual([]);
  });

  test('au téléphone, le clavier masque la barre du bas pour un champ, pas pour une case', async ({ page }) => {
    await page.setViewportSize({ width: 360, height: 740 });
    const cadre = await ouvrirAvecProprietaire(page, harness.url, 'premier-demarrage-telephone.png');
    await expect(cadre.barreBas).toBeVisible();
    await page.evaluate(() => {
      const zone = document.querySelector('main.kestor-principal');
      zone?.insertAdjacentHTML('afterbegin', '<input id="essai-texte" type="text"><input id="essai-case" type="checkbox">');
    });
    await page.locator('#essai-texte').focus();
    await expect(cadre.barreBas).toBeHidden();
    await page.locator('#essai-case').focus();
    await expect(cadre.barreBas).toBeVisible();
  });

  test('thème sombre appliqué, retenu et rendu par la palette', async ({ page }) => {
    await page.setViewportSize({ width: 1280, height: 800 });
    const cadre = await ouvrirAvecProprietaire(page, harness.url);
    const fond = () => page.evaluate(() => getComputedStyle(document.body).backgroundColor);
    expect(await fond()).toBe('rgb(246, 247, 249)');
    await cadre.boutonTheme.click();
    await expect(page.locator('html')).toHaveAttribute('data-theme', 'sombre');
    expect(await fond()).toBe('rgb(20, 20, 23)');
    await page.screenshot({ path: join(artifacts, 'accueil-bureau-sombre.png') });
    await page.reload();
    await expect(page.locator('html')).toHaveAttribute('data-theme', 'sombre');
  });

  test('à l’impression, seuls les écrans restent', async ({ page }) => {
    await page.setViewportSize({ width: 1280, height: 800 });
    const cadre = await ouvrirAvecProprietaire(page, harness.url);
    await page.emulateMedia({ media: 'print' });
    await expect(cadre.entete).toBeHidden();
    await expect(cadre.barreLaterale).toBeHidden();
    await expect(page.getByTestId('accueil')).toBeVisible();
  });
});

test.describe('téléphone tenu à l’horizontale', () => {
  test.use({ viewport: { width: 844, height: 390 }, hasTouch: true, isMobile: true });
  let harness: Harness;
  test.beforeAll(async () => {
    harness = await startHarness();
  });
  test.afterAll(async () => harness.stop());

  test('disposition téléphone : en-tête de 48 px, barre du bas de 50 px', async ({ page }) => {
    const cadre = await ouvrirAvecProprietaire(page, harness.url);
    await expect.poll(() => cadre.telephone()).toBe(true);
    expect(await cadre.hauteur(cadre.entete)).toBe(48);
    await expect(cadre.barreBas).toBeVisible();
    expect(await cadre.hauteur(cadre.barreBas)).toBe(50);
    await expect(cadre.barreLaterale).toBeHidden();
    await page.screenshot({ path: join(artifacts, 'accueil-paysage.png') });
  });
});

test.describe('captures des écrans du cadre', () => {
  let harness: Harness;
  test.beforeAll(async () => {
    harness = await startHarness();
    mkdirSync(artifacts, { recursive: true });
  });
  test.afterAll(async () => harness.stop());

  const LARGEURS = [
    ['bureau', 1280, 800],
    ['tablette', 800, 1000],
    ['telephone', 360, 740],
  ] as const;

  for (const theme of ['clair', 'sombre'] as const) {
    test(`accueil, aide, à propos, journal et verrouillage sans débordement (${theme})`, async ({ page }) => {
      const problemes = surveiller(page);
      await page.setViewportSize({ width: 1280, height: 800 });
      const cadre = await ouvrirAvecProprietaire(page, harness.url);
      await new PageTableauDeBord(page).chargerExemples.click();
      if (theme === 'sombre') await cadre.boutonTheme.click();
      await expect(page.locator('html')).toHaveAttribute('data-theme', theme);

      for (const [nom, largeur, hauteur] of LARGEURS) {
        await page.setViewportSize({ width: largeur, height: hauteur });
        const telephone = nom === 'telephone';
        for (const ecran of ['accueil', 'aide', 'apropos', 'journal']) {
          if (ecran === 'accueil') await page.evaluate(() => window.scrollTo(0, 0));
          else if (telephone) {
            await cadre.boutonMenu.click();
            await page.getByTestId(`drawer-${ecran}`).click();
          } else await cadre.parLaBarreLaterale(`nav-${ecran}`);
          await expect(page.getByTestId(ecran === 'accueil' ? 'accueil' : `ecran-${ecran}`)).toBeVisible();
          // Nothing wider than the window: no sideways scrolling, nothing cut at the right.
          expect(await page.evaluate(() => document.documentElement.scrollWidth - window.innerWidth), `${ecran} ${nom}`).toBeLessThanOrEqual(0);
          await expect(cadre.barreBas).toBeVisible({ visible: telephone && ecran === 'accueil' });
          await expect(cadre.barreContextuelle).toBeVisible({ visible: telephone && ecran !== 'accueil' });
          if (telephone && ecran === 'accueil') {
            // Scrolled to the end, the last tile clears the bottom bar.
            const dernier = new PageTableauDeBord(page).acces('module5');
            await page.evaluate(() => window.scrollTo(0, document.documentElement.scrollHeight));
            const bas = (await dernier.boundingBox())!;
            const barre = (await cadre.barreBas.boundingBox())!;
            expect(bas.y + bas.height).toBeLessThanOrEqual(barre.y);
          }
          await page.screenshot({ path: join(artifacts, `cadre-${ecran}-${nom}-${theme}.png`), fullPage: true });
          if (ecran !== 'accueil') await page.getByTestId(telephone ? 'btn-accueil-contextuel' : 'nav-accueil').click();
        }
        await cadre.boutonVerrouiller.click();
        await expect(page.getByTestId('ecran-connexion')).toBeVisible();
        expect(await page.evaluate(() => document.documentElement.scrollWidth - window.innerWidth)).toBeLessThanOrEqual(0);
        await page.screenshot({ path: join(artifacts, `cadre-verrouillage-${nom}-${theme}.png`), fullPage: true });
        await new PageAcces(page).deverrouiller();
      }
      expect(problemes).toEqual([]);
    });
  }
});
