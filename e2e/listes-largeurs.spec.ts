import { test, expect, type Locator, type Page } from '@playwright/test';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { LARGEUR_TELEPHONE_MAX } from '../client/src/shell/disposition';
import { startHarness, type Harness } from './support/harness';
import { PageAcces } from './models/acces';
import { PageCadre } from './models/cadre';
import { Calendrier } from './models/calendrier';
import { EcranModule } from './models/ecran-module';
import { FeuilleActions } from './models/dialogues';
import { FicheEnregistrement } from './models/fiche';
import { FormulaireEnregistrement } from './models/formulaire';
import { PageTableauDeBord } from './models/tableau-de-bord';

// The module lists, the record form and its calendar in the real frame, at
// the widths where a farmer meets them: desktop (1280), tablet (800, side
// rail) and phone (360, down to 320).

const artifacts = join(__dirname, 'artifacts');
const NBSP = '\u00a0';
const MODULES = ['module1', 'module2', 'module3', 'module4', 'module5'] as const;

let harness: Harness;
test.beforeAll(async () => {
  harness = await startHarness();
  mkdirSync(artifacts, { recursive: true });
});
test.afterAll(async () => harness.stop());

/** A new owner with the fifteen example records, at the given size. */
async function demarrer(page: Page, largeur: number, hauteur: number): Promise<PageCadre> {
  await page.setViewportSize({ width: largeur, height: hauteur });
  await page.goto(harness.url);
  await new PageAcces(page).creerProprietaire();
  const accueil = new PageTableauDeBord(page);
  await accueil.chargerExemples.click();
  await expect(accueil.total).toHaveText('15');
  return new PageCadre(page);
}

async function ouvrirModule(page: Page, cadre: PageCadre, id: string): Promise<EcranModule> {
  // The layout class follows a resize on the page's resize event: read it once it has (no coarse pointer here).
  const telephone = (page.viewportSize()?.width ?? 1280) <= LARGEUR_TELEPHONE_MAX;
  await expect.poll(() => cadre.telephone()).toBe(telephone);
  if (telephone) await cadre.parLeMenu(`drawer-${id}`);
  else await cadre.parLaBarreLaterale(`nav-${id}`);
  const ecran = new EcranModule(page, id);
  await ecran.attendreChargement();
  return ecran;
}

/** Saves a new record through the form and comes back to the list. */
async function creer(ecran: EcranModule, valeurs: Record<string, string>): Promise<FormulaireEnregistrement> {
  await ecran.ajouter.click();
  const form = new FormulaireEnregistrement(ecran.page, ecran.moduleId);
  await form.remplir(valeurs);
  return form;
}

const pageSansDefilementLateral = (page: Page) =>
  page.evaluate(() => document.documentElement.scrollWidth <= window.innerWidth);

/** Whether the text of a cell shows whole: neither cut at its side nor past its two lines. */
const entier = (cellule: Locator) =>
  cellule.locator('.kestor-ws-deux-lignes').evaluate((e) => e.scrollWidth <= e.clientWidth + 1 && e.scrollHeight <= e.clientHeight + 1);

const tuile = (ecran: EcranModule, index: number) => ecran.indicateur(index).locator('.kestor-ws-tuile-valeur');

test('bureau (1280) : totaux sous la liste, d’accord avec les tuiles ; l’étiquette dit si les exemples comptent', async ({ page }) => {
  const cadre = await demarrer(page, 1280, 800);
  // With examples only, tiles and totals count the same records: they must agree.
  const accords: [string, [string, number][]][] = [
    ['module1', [['montant_total', 0], ['reste_a_payer', 1]]],
    ['module2', [['effectif_actuel', 0]]],
    ['module3', [['valeur_stock', 0]]],
    ['module4', []],
    ['module5', [['montant_entree', 0], ['montant_sortie', 1]]],
  ];
  for (const [id, paires] of accords) {
    const ecran = await ouvrirModule(page, cadre, id);
    await expect(ecran.totaux.locator('td').first(), id).toHaveText('Total (3 exemples)');
    for (const [cle, index] of paires) await expect(ecran.total(cle), `${id} ${cle}`).toHaveText((await tuile(ecran, index).textContent()) ?? '');
    expect(await ecran.deborde(), id).toBe(false);
    await expect(ecran.indiceDefilement).toHaveCount(0);
  }
  // A sum of unit prices means nothing: left empty.
  const bandes = await ouvrirModule(page, cadre, 'module2');
  await expect(bandes.total('prix_unitaire')).toHaveText('');

  // One real sale: the tiles count it alone, the totals count every visible line and say so.
  const ventes = await ouvrirModule(page, cadre, 'module1');
  const form = await creer(ventes, { nom_client: 'Client réel', quantite: '2', prix_unitaire: '1000', montant_verse: '500' });
  await form.enregistrer.click();
  await expect(ventes.message).toContainText('Enregistrement créé avec succès.');
  await expect(tuile(ventes, 0)).toHaveText(`2${NBSP}000 FCFA`);
  await expect(ventes.totaux.locator('td').first()).toHaveText('Total (4 éléments, dont 3 exemples)');
  await expect(ventes.total('montant_total')).toHaveText(`543${NBSP}500 FCFA`);
  await expect(ventes.total('reste_a_payer')).toHaveText(`43${NBSP}000 FCFA`);
  await ventes.rechercher('réel');
  await expect(ventes.totaux.locator('td').first()).toHaveText('Total (1 élément)');
  await expect(ventes.total('montant_total')).toHaveText(`2${NBSP}000 FCFA`);
  await ventes.rechercher('flambeau');
  await expect(ventes.totaux.locator('td').first()).toHaveText('Total (1 exemple)');
  await expect(ventes.total('montant_total')).toHaveText(`168${NBSP}000 FCFA`);
  await ventes.rechercher('');

  // At 1024 px the side bar leaves the full table too little room: it scrolls, and says so.
  await page.setViewportSize({ width: 1024, height: 768 });
  expect(await ventes.deborde()).toBe(true);
  await expect(ventes.indiceDefilement).toHaveText('D’autres colonnes suivent à droite : faites glisser le tableau →');
  expect(await pageSansDefilementLateral(page)).toBe(true);
  await ventes.cadre.evaluate((e) => {
    e.scrollLeft = e.scrollWidth;
  });
  await expect(ventes.indiceDefilement).toHaveText('← D’autres colonnes sont à gauche');
});

test.describe('tablette (800 × 1000, tactile)', () => {
  test.use({ hasTouch: true });

  test('colonnes lisibles, la ligne entière ouvre la fiche ; le défilement se signale quand il a lieu', async ({ page }) => {
    const cadre = await demarrer(page, 800, 1000);
    const colonnes: Record<(typeof MODULES)[number], string[]> = {
      module1: ['Date vente ▼', 'Client / Marché', 'Total facture', 'Solde à payer', 'État livraison'],
      module2: ['Lot poulailler', 'Effectif vivant', 'Prix vente / sujet', 'Marge nette / sujet', 'État bande'],
      module3: ['Aliment ou produit ▲', 'Qté en stock', 'Prix achat unit.', 'Valeur stock', 'Disponibilité'],
      module4: ['Code fiche', 'Nom / Étal / Couvoir ▲', 'Téléphone / WhatsApp', 'Marché / Zone', 'Statut'],
      module5: ['Date opération ▼', 'Motif & bon', 'Entrée caisse', 'Sortie / Charge', 'Validation'],
    };
    for (const id of MODULES) {
      const ecran = await ouvrirModule(page, cadre, id);
      await expect(ecran.liste.locator('thead th'), id).toHaveText(['', ...colonnes[id], 'Actions']);
      // Everything fits beside the side rail: nothing to scroll, nothing to signal.
      expect(await ecran.deborde(), id).toBe(false);
      await expect(ecran.indiceDefilement).toHaveCount(0);
    }

    const ventes = await ouvrirModule(page, cadre, 'module1');
    const ligne = ventes.ligne('Superette');
    for (const texte of ['27/11/2026', `121${NBSP}500 FCFA`, `41${NBSP}500 FCFA`, 'Livré / Solde dû']) await expect(ligne).toContainText(texte);
    // Date, amounts and status show whole; the client has room for words, not a few letters.
    for (const index of [1, 3, 4, 5]) expect(await entier(ligne.locator('td').nth(index)), `colonne ${index}`).toBe(true);
    expect((await ligne.locator('td').nth(2).boundingBox())!.width).toBeGreaterThan(110);

    // A tap on the check box selects; a tap anywhere else on the row opens the record.
    await ligne.getByRole('checkbox').tap();
    await expect(page.getByTestId('barre-selection-module1')).toBeVisible();
    await ligne.locator('td').nth(4).tap();
    const fiche = new FicheEnregistrement(page, 'module1');
    await expect(fiche.titre).toHaveText('Fiche Vente avicole — PMR-VT-002');
    await page.getByTestId('btn-fermer-vue-module').tap();
    await ventes.ligne('Flambeau').locator('td').nth(2).tap();
    await expect(fiche.titre).toHaveText('Fiche Vente avicole — PMR-VT-003');
    await page.getByTestId('btn-fermer-vue-module').tap();
    await ventes.ligne('Flambeau').getByTestId('btn-actions-ligne-module1').tap();
    const feuille = new FeuilleActions(page, 'module1');
    await expect(feuille.feuille).toHaveAccessibleName('Actions — PMR-VT-003');
    await feuille.fermer.tap();
    await expect(fiche.fiche).toHaveCount(0);

    // At the narrow end of the range the table scrolls: a shade and a line say so until its end.
    await page.setViewportSize({ width: 640, height: 900 });
    await expect.poll(() => ventes.deborde()).toBe(true);
    await expect(ventes.indiceDefilement).toHaveText('D’autres colonnes suivent à droite : faites glisser le tableau →');
    const actions = ventes.ligne('Flambeau').getByTestId('btn-actions-ligne-module1');
    const finCadre = async () => {
      const b = (await ventes.cadre.boundingBox())!;
      return b.x + b.width;
    };
    expect((await actions.boundingBox())!.x).toBeGreaterThan(await finCadre());
    await ventes.cadre.evaluate((e) => {
      e.scrollLeft = e.scrollWidth;
    });
    await expect(ventes.indiceDefilement).toHaveText('← D’autres colonnes sont à gauche');
    const bouton = (await actions.boundingBox())!;
    expect(bouton.x + bouton.width).toBeLessThanOrEqual(await finCadre());
    expect(await pageSansDefilementLateral(page)).toBe(true);
  });
});

test.describe('téléphone (360 × 740, tactile)', () => {
  test.use({ hasTouch: true, isMobile: true });

  test('caisse : un achat se lit avec son montant signé, jamais « 0 FCFA » ; les dates ne sont pas coupées', async ({ page }) => {
    const cadre = await demarrer(page, 360, 740);
    const caisse = await ouvrirModule(page, cadre, 'module5');
    const form = await creer(caisse, {
      type_operation: 'Achat provendes & maïs',
      libelle_operation: 'Achat 40 sacs provende ponte',
      montant_entree: '0',
      montant_sortie: '780000',
    });
    const piece = await form.champ('numero_piece').inputValue();
    await form.enregistrer.click();
    await expect(caisse.message).toContainText('Enregistrement créé avec succès.');

    await expect(caisse.liste.locator('thead th')).toHaveText(['', 'Réf.', 'Date ▼', 'Entrée caisse', 'Actions']);
    const montant = (texte: string) => caisse.ligne(texte).locator('td').nth(3);
    await expect(montant(piece).locator('.kestor-ws-deux-lignes')).toHaveText(`-780${NBSP}000 FCFA`);
    await expect(montant(piece)).toHaveAttribute('title', `Sortie / Charge : 780${NBSP}000 FCFA`);
    await expect(montant('CAI-PMR-502').locator('.kestor-ws-deux-lignes')).toHaveText(`-422${NBSP}000 FCFA`);
    await expect(montant('CAI-PMR-501').locator('.kestor-ws-deux-lignes')).toHaveText(`500${NBSP}000 FCFA`);
    // The totals row adds what the column shows: entries less the outflows shown in their place.
    await expect(caisse.totaux).toHaveText(`Total (4)-748${NBSP}500 FCFA`);

    for (const largeur of [360, 320]) {
      await page.setViewportSize({ width: largeur, height: 740 });
      for (const id of ['module1', 'module5']) {
        const ecran = await ouvrirModule(page, cadre, id);
        const dates = ecran.lignes().locator('td.kestor-ws-date');
        await expect(dates.first()).toHaveText(/^\d{2}\/\d{2}\/\d{4}$/);
        for (const date of await dates.all()) expect(await entier(date), `${id} à ${largeur} px`).toBe(true);
        expect(await pageSansDefilementLateral(page)).toBe(true);
      }
    }
  });
});

test('calendrier dans le formulaire : le nom du mois entier, et rien hors de l’écran de 1280 à 320 px', async ({ page }) => {
  const cadre = await demarrer(page, 1280, 800);
  const annee = new Date().getFullYear();
  for (const largeur of [1280, 360, 320]) {
    await page.setViewportSize({ width: largeur, height: 800 });
    for (const [id, cles] of [
      ['module1', ['date_vente', 'date_livraison']],
      ['module5', ['date_operation']],
    ] as const) {
      const ecran = await ouvrirModule(page, cadre, id);
      await ecran.ajouter.click();
      for (const cle of cles) {
        const calendrier = new Calendrier(page, cle);
        await calendrier.bouton.click();
        await expect(calendrier.popover).toBeVisible();
        await calendrier.mois.selectOption({ label: 'Septembre' });
        const contexte = `${cle} à ${largeur} px`;
        expect(await Calendrier.montreSesOptions(calendrier.mois), contexte).toBe(true);
        expect(await Calendrier.montreSesOptions(calendrier.annee), contexte).toBe(true);
        const boite = (await calendrier.popover.boundingBox())!;
        expect(boite.x, contexte).toBeGreaterThanOrEqual(0);
        expect(boite.x + boite.width, contexte).toBeLessThanOrEqual(largeur);
        expect(await pageSansDefilementLateral(page), contexte).toBe(true);
        await calendrier.jour(21).click();
        await expect(calendrier.popover).toBeHidden();
        const champ = page.getByTestId(`champ-${cle}`);
        await expect(champ).toHaveValue(`21/09/${annee}`);
        // The date shows whole in its field, half a line wide on a phone (below 360 px half a line is too narrow).
        if (largeur >= 360) expect(await champ.evaluate((e) => e.scrollWidth <= e.clientWidth), contexte).toBe(true);
      }
      await page.getByTestId('btn-fermer-vue-module').click();
      await page.getByTestId('btn-abandonner-saisie').click();
      await expect(ecran.liste).toBeVisible();
    }
  }
});

test.describe('captures', () => {
  for (const [nom, largeur, hauteur] of [
    ['bureau', 1280, 800],
    ['tablette', 800, 1000],
    ['telephone', 360, 740],
  ] as const) {
    for (const theme of ['clair', 'sombre'] as const) {
      test(`listes, formulaires et calendrier (${nom}, ${theme})`, async ({ page }) => {
        // The theme button is in the desktop header.
        const cadre = await demarrer(page, 1280, 800);
        if (theme === 'sombre') await cadre.boutonTheme.click();
        await expect(page.locator('html')).toHaveAttribute('data-theme', theme);
        await page.setViewportSize({ width: largeur, height: hauteur });
        for (const id of MODULES) {
          const ecran = await ouvrirModule(page, cadre, id);
          await expect(ecran.lignes()).toHaveCount(3);
          expect(await pageSansDefilementLateral(page), `${id} ${nom}`).toBe(true);
          await page.screenshot({ path: join(artifacts, `liste-${id}-${nom}-${theme}.png`), fullPage: true });
          await ecran.ajouter.click();
          const form = new FormulaireEnregistrement(page, id);
          await expect(form.formulaire).toBeVisible();
          await page.screenshot({ path: join(artifacts, `formulaire-${id}-${nom}-${theme}.png`), fullPage: true });
          if (id === 'module5') {
            const calendrier = new Calendrier(page, 'date_operation');
            await calendrier.bouton.click();
            await expect(calendrier.popover).toBeVisible();
            expect(await pageSansDefilementLateral(page)).toBe(true);
            await page.screenshot({ path: join(artifacts, `calendrier-formulaire-${nom}-${theme}.png`) });
            await page.keyboard.press('Escape');
          }
          await form.annuler.click();
          await expect(ecran.liste).toBeVisible();
        }
      });
    }
  }
});
