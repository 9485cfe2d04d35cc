import { test, expect, type Page } from '@playwright/test';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { motsAvecBoites, nettoyerPdf, verifierPdf } from '../client/src/documents/outilsPdf';
import type { EnregistrementModule } from '../client/src/records/catalogue';
import { startHarness, type Harness } from './support/harness';
import { moduleScreenBundle } from './support/wrappers';
import { PageAcces } from './models/acces';
import { ApercuA4 } from './models/apercu';
import { EcranModule } from './models/ecran-module';
import { FicheEnregistrement } from './models/fiche';

// Module documents in Chromium: the real application served by the harness
// (its lazy chunks and the PDF engine's worker included), files written
// through the harness's bridge into a temporary Documents folder, and each
// file checked with qpdf and poppler.

/** The page once the module screen's test bundle is loaded, for its record store (its full type lives with the module screen's tests). */
type FenetreModule = Window & {
  KestorModule: { sauver(table: string, donnees: Record<string, string | number | boolean>): Promise<EnregistrementModule> };
};

const artifacts = join(__dirname, 'artifacts');

let harness: Harness;
test.beforeAll(async () => {
  harness = await startHarness();
  mkdirSync(artifacts, { recursive: true });
  await moduleScreenBundle();
});
test.afterAll(async () => {
  nettoyerPdf();
  await harness.stop();
});

const dossier = () => join(harness.home, 'Documents', 'KESTOR Plumora');

/** A rendering takes seconds on a busy machine, the first one longer (the engine is fetched and started). */
const RENDU = { timeout: 120_000 };

/** The PDF saved under that name, checked by qpdf and read by poppler. */
function pdfEnregistre(nom: string) {
  const chemin = join(dossier(), nom);
  expect(existsSync(chemin), chemin).toBe(true);
  return verifierPdf(readFileSync(chemin).toString('base64'), nom.replace(/\.pdf$/, ''));
}

/** The name of the file the module screen's message says it saved. */
async function fichierDuMessage(ecran: EcranModule, motif: RegExp): Promise<string> {
  await expect(ecran.message).toContainText(motif, RENDU);
  const texte = await ecran.message.innerText();
  const nom = motif.exec(texte)?.[0];
  if (nom === undefined) throw new Error(texte);
  return nom;
}

/**
 * The real application, as served by the harness: the owner is created, the
 * examples loaded when asked, more records saved through the client's own
 * record store (the module screen's test bundle, on the same database),
 * then the module is opened from the side bar.
 */
async function ouvrir(page: Page, moduleId: string, preparer: { exemples?: boolean; avant?: () => Promise<void> } = {}): Promise<EcranModule> {
  await page.goto(harness.url);
  await new PageAcces(page).creerProprietaire();
  if (preparer.exemples === true) await page.getByTestId('charger-exemples-accueil').click();
  if (preparer.avant !== undefined) {
    await page.evaluate((await moduleScreenBundle()).script);
    await preparer.avant();
  }
  await page.getByTestId(`nav-${moduleId}`).click();
  const ecran = new EcranModule(page, moduleId);
  await ecran.attendreChargement();
  return ecran;
}

test.describe('documents du module', () => {
  test.beforeEach(async ({ page }) => {
    await page.setViewportSize({ width: 1280, height: 800 });
  });

  test('fiche vierge, export de la sélection, PDF et impression de la fiche', async ({ page }) => {
    const ecran = await ouvrir(page, 'module1', { exemples: true });
    await expect(ecran.lignes()).toHaveCount(3);

    // Blank form in the stored preference (landscape), then in the list orientation once changed here.
    await page.getByTestId('fiche-vierge-module1').click();
    await expect(ecran.message).toContainText(/^Fichier enregistré dans : .*fiche-vierge-module1-landscape\.pdf \(Paysage \(A4 horizontal\)\)/, RENDU);
    const vierge = pdfEnregistre('fiche-vierge-module1-landscape.pdf');
    expect([vierge.pages, vierge.largeur]).toEqual([1, 841.89]);
    expect(vierge.textes[0]).toContain('FICHE DE SAISIE VIERGE');

    await page.getByTestId('orientation-liste-portrait').click();
    await expect(page.getByTestId('orientation-liste-portrait')).toHaveAttribute('aria-checked', 'true');
    await page.screenshot({ path: join(artifacts, 'documents-outils-liste-bureau.png') });
    expect(await page.evaluate(() => JSON.parse(localStorage.getItem('kestor-doc-orientation-v1') ?? '{}') as unknown)).toMatchObject({
      liste: 'portrait',
      derniere: 'portrait',
    });
    await page.getByTestId('fiche-vierge-module1').click();
    await expect(ecran.message).toContainText('fiche-vierge-module1-portrait.pdf (Portrait (A4 vertical))', RENDU);
    expect(pdfEnregistre('fiche-vierge-module1-portrait.pdf').hauteur).toBe(841.89);

    // The ticked records, in the displayed order, as a portrait list statement.
    await ecran.cocher('PMR-VT-003');
    await ecran.cocher('PMR-VT-001');
    await page.getByTestId('export-pdf-selection-module1').click();
    const selection = pdfEnregistre(await fichierDuMessage(ecran, /module1-portrait-\d{13}\.pdf/));
    await expect(ecran.message).toContainText('(Portrait (A4 vertical))');
    const texte = selection.textes.join('\n');
    expect(texte).toMatch(/MARCHÉS —\s+SÉLECTION/);
    expect(texte).toContain('TOTAL (2)');
    expect(texte.indexOf('PMR-VT-001')).toBeLessThan(texte.indexOf('PMR-VT-003'));

    // The record view: sheet orientation, PDF, print.
    await ecran.ouvrir('PMR-VT-002');
    await page.getByTestId('orientation-fiche-landscape').click();
    await page.getByTestId('pdf-module1').click();
    const fiche = pdfEnregistre(await fichierDuMessage(ecran, /module1-landscape-\d{13}\.pdf/));
    expect(fiche.largeur).toBe(841.89);
    expect(fiche.textes[0]).toMatch(/Rubrique\s+Information\s+Rubrique\s+Information/);
    expect(fiche.textes[0]).toContain('Réf. : PMR-VT-002');

    await page.getByTestId('imprimer-module1').click();
    await expect(ecran.message).toHaveText(/Aperçu d'impression A4 envoyé vers l'imprimante\. \(Paysage \(A4 horizontal\)\)/);
    // The page printed from the hidden frame is the sheet, in its orientation.
    const cadre = page.locator('iframe.kestor-cadre-impression');
    await expect(cadre).toHaveCount(1);
    const pageImprimee = page.frameLocator('iframe.kestor-cadre-impression');
    await expect(pageImprimee.locator('h1')).toHaveText('VENTE AVICOLE');
    expect(await cadre.evaluate((f: HTMLIFrameElement) => f.srcdoc)).toContain('size: A4 landscape');
    // Headless Chromium has no print dialog to close: the end of printing is signalled by hand.
    // The frame stays until then, and goes away with it.
    await cadre.evaluate((f: HTMLIFrameElement) => f.contentWindow?.dispatchEvent(new Event('afterprint')));
    await expect(cadre).toHaveCount(0);
  });

  test('alignement : une cellule et une colonne, dans la liste, l’aperçu et le PDF', async ({ page }) => {
    const ecran = await ouvrir(page, 'module1', { exemples: true });
    const bouton = page.getByTestId('alignement-cellules-module1');
    const barre = page.getByTestId('barre-alignement-cellules');
    const cible = page.getByTestId('align-cible-label');
    await expect(barre).toHaveCount(0);

    // On: the first visible record's cell of the first column is the target.
    await bouton.click();
    await expect(bouton).toHaveAttribute('aria-pressed', 'true');
    await expect(ecran.liste).toHaveClass(/mode-alignement/);
    const premiere = ecran.lignes().first().locator('td[data-cell-key$="::numero_bon"]');
    await expect(premiere).toHaveClass(/cell-align-active/);
    await expect(cible).toHaveText('Ligne 1 · N° bon livraison');
    // The first column also shows the examples' badge.
    const code = /PMR-VT-\d{3}/.exec(await premiere.innerText())?.[0] ?? '';
    // A code column is centred by default.
    await expect(page.getByTestId('align-h-center')).toHaveClass(/actif/);

    // One cell to the right: only that cell, and the count on the button.
    await page.getByTestId('align-h-right').click();
    await expect(premiere).toHaveAttribute('data-align-h', 'right');
    await expect(premiere).toHaveCSS('text-align', 'right');
    await expect(ecran.lignes().nth(1).locator('td[data-cell-key$="::numero_bon"]')).toHaveAttribute('data-align-h', 'center');
    await expect(bouton).toHaveText('Alignement (1)');

    // A click on a heading in this mode chooses the column instead of sorting it.
    const ordre = await ecran.colonne(1);
    await page.getByTestId('trier-nom_client').click();
    await expect(cible).toHaveText('En-tête · Client / Marché');
    await expect(page.getByTestId('align-portee-colonne')).toHaveClass(/actif/);
    expect(await ecran.colonne(1)).toEqual(ordre);
    await page.getByTestId('align-h-center').click();
    await page.getByTestId('align-v-top').click();
    for (const cellule of await ecran.liste.locator('td[data-cell-key$="::nom_client"]').all()) {
      await expect(cellule).toHaveAttribute('data-align-h', 'center');
      await expect(cellule).toHaveCSS('vertical-align', 'top');
    }
    await expect(bouton).toHaveText('Alignement (2)');
    await page.screenshot({ path: join(artifacts, 'alignement-bureau.png') });
    const stocke = await page.evaluate(() => JSON.parse(localStorage.getItem('kestor-table-align-v1') ?? '{}') as Record<string, unknown>);
    expect(stocke.module1).toMatchObject({ colonnes: { nom_client: { h: 'center', v: 'top' } } });

    // The preview and the PDF follow: the styled cell right, its column neighbours centred.
    await page.getByTestId('apercu-module1').click();
    const apercu = new ApercuA4(page);
    const celluleApercu = apercu.feuille.locator('td', { hasText: code });
    await expect(celluleApercu).toHaveCSS('text-align', 'right');
    // The client column (third) of the first row.
    await expect(apercu.feuille.locator('tbody tr').first().locator('td').nth(2)).toHaveCSS('vertical-align', 'top');
    await apercu.enregistrer.click();
    const pdf = pdfEnregistre(await fichierDuMessage(ecran, /module1-landscape-\d{13}\.pdf/));
    const codes = motsAvecBoites(pdf.chemin).filter((m) => /^PMR-VT-00\d$/.test(m.texte));
    expect(codes).toHaveLength(3);
    const style = codes.find((m) => m.texte === code);
    const autres = codes.filter((m) => m.texte !== code);
    // Right-aligned in the same column: it starts right of the centred ones.
    for (const autre of autres) expect(style!.xMin).toBeGreaterThan(autre.xMin + 5);
    await page.keyboard.press('Escape');

    // Off, then "Réinitialiser" clears everything.
    await bouton.click();
    await expect(barre).toHaveCount(0);
    await expect(ecran.liste).not.toHaveClass(/mode-alignement/);
    await bouton.click();
    await page.getByTestId('align-reset').click();
    await expect(bouton).toHaveText('Alignement');
    await expect(premiere).toHaveAttribute('data-align-h', 'center');

    // On a phone the full table stands in for the compact one while the mode is on.
    await page.setViewportSize({ width: 360, height: 740 });
    await expect(ecran.liste).toHaveClass(/kestor-ws-table-bureau/);
    await page.screenshot({ path: join(artifacts, 'alignement-telephone.png') });
  });

  test('aperçu : pages, orientation, zoom, enregistrement, partage et fermeture', async ({ page }) => {
    const ecran = await ouvrir(page, 'module5', {
      avant: async () => {
        await page.evaluate(() => localStorage.setItem('kestor-doc-orientation-v1', JSON.stringify({ liste: 'portrait' })));
        for (let i = 1; i <= 17; i += 1) {
          await page.evaluate(
            (n) =>
              (window as FenetreModule).KestorModule.sauver('caisse_avicole', {
                numero_piece: `CAI-${String(n).padStart(2, '0')}`,
                date_operation: '01/12/2026',
                montant_entree: 1000 * n,
                montant_sortie: 0,
              }),
            i,
          );
        }
      },
    });
    const nom = 'Caisse ferme avicole, poussins, provendes, chauffage et bénéfice';
    await page.getByTestId('apercu-module5').click();
    const apercu = new ApercuA4(page);
    await expect(apercu.dialogue).toHaveAttribute('aria-label', `Visualiseur PDF A4 : État — ${nom}`);
    await expect(apercu.feuille).toHaveAttribute('data-orientation', 'portrait');
    await expect(apercu.indicateurPage).toHaveText('Page 1 / 2');
    await expect(apercu.precedente).toBeDisabled();
    await expect(apercu.lignes()).toHaveCount(16);
    await expect(apercu.feuille).toContainText('ÉTAT — CAISSE FERME AVICOLE');
    await expect(apercu.feuille).not.toContainText('Signature et cachet');
    await apercu.suivante.click();
    await expect(apercu.indicateurPage).toHaveText('Page 2 / 2');
    await expect(apercu.suivante).toBeDisabled();
    // One row, then the totals row; the signature block on the last page only.
    await expect(apercu.lignes()).toHaveCount(2);
    await expect(apercu.lignes().last()).toContainText('TOTAL (17)');
    await expect(apercu.feuille).toContainText('Signature et cachet');
    await expect(apercu.feuille).toContainText('A4 Portrait · Page 2 / 2');
    await page.screenshot({ path: join(artifacts, 'apercu-a4-bureau-page2.png') });

    // Landscape: back to page 1 of two pages of 10 and 7 rows; the list preference follows.
    await apercu.paysage.click();
    await expect(apercu.feuille).toHaveAttribute('data-orientation', 'landscape');
    await expect(apercu.indicateurPage).toHaveText('Page 1 / 2');
    await expect(apercu.lignes()).toHaveCount(10);
    // The 1180 px dialog still holds the 1123 px landscape sheet at full size.
    await expect.poll(() => apercu.pourcentage()).toBe(100);
    await page.screenshot({ path: join(artifacts, 'apercu-a4-bureau-paysage.png') });
    await apercu.suivante.click();
    await expect(apercu.lignes()).toHaveCount(8);
    await expect(page.getByTestId('orientation-liste-landscape')).toHaveAttribute('aria-checked', 'true');
    await apercu.portrait.click();

    // Zoom: the portrait sheet fits the width at 100 %; three steps give 136 % and leave the fit.
    await expect.poll(() => apercu.pourcentage()).toBe(100);
    await apercu.zoomPlus.click();
    await apercu.zoomPlus.click();
    await apercu.zoomPlus.click();
    await expect(apercu.zoom).toHaveText('136 %');
    await page.setViewportSize({ width: 760, height: 700 });
    await expect(apercu.zoom).toHaveText('136 %');
    await apercu.largeur.click();
    // 760 px window: the stage is narrower than the 794 px sheet plus its margins.
    await expect.poll(() => apercu.pourcentage()).toBeLessThan(100);
    const largeur = await apercu.pourcentage();
    await apercu.pageEntiere.click();
    await expect.poll(() => apercu.pourcentage()).toBeLessThan(largeur);
    expect(await apercu.pourcentage()).toBeGreaterThanOrEqual(20);
    await page.setViewportSize({ width: 1280, height: 800 });

    await apercu.enregistrer.click();
    const nomFichier = await fichierDuMessage(ecran, /module5-portrait-\d{13}\.pdf/);
    await expect(apercu.statut).toContainText(nomFichier);
    const pdf = pdfEnregistre(nomFichier);
    // The PDF is paginated by its own layout, not by the preview's rows per page.
    expect(pdf.textes.at(-1)).toContain(`A4 Portrait · Page ${pdf.pages} sur ${pdf.pages}`);
    expect(pdf.textes.join('\n')).toContain('TOTAL (17)');

    await apercu.partager.click();
    await expect(apercu.statut).toHaveText(/^Fichier prêt à partager : .*module5-portrait\.pdf$/, RENDU);
    expect(pdfEnregistre('module5-portrait.pdf').textes.join('\n')).toContain('TOTAL (17)');

    await apercu.externe.click();
    await expect.poll(() => (existsSync(harness.openedLog) ? readFileSync(harness.openedLog, 'utf8') : ''), RENDU).toMatch(/module5-portrait-\d{13}\.pdf/);

    await page.keyboard.press('Escape');
    await expect(apercu.dialogue).toHaveCount(0);
  });

  test('au téléphone : « PDF interne » ouvre l’aperçu plein écran, et Retour le ferme', async ({ page }) => {
    const ecran = await ouvrir(page, 'module1', { exemples: true });
    await page.setViewportSize({ width: 390, height: 800 });
    await ecran.outils.click();
    await expect(page.getByTestId('orientation-liste-selecteur')).toBeVisible();
    await page.screenshot({ path: join(artifacts, 'documents-outils-telephone.png') });
    await ecran.outils.click();
    // The row menu's "Consulter / PDF A4 interne" opens the sheet's preview.
    await ecran.ligne('PMR-VT-002').getByTestId('btn-actions-ligne-module1').click();
    await page.getByTestId('action-pdf-ligne-module1').click();
    const apercuLigne = new ApercuA4(page);
    await expect(apercuLigne.dialogue).toHaveAttribute('aria-label', 'Visualiseur PDF A4 : Vente avicole');
    await expect(apercuLigne.feuille).toContainText('Réf. : PMR-VT-002');
    await apercuLigne.fermer.click();
    await expect(apercuLigne.dialogue).toHaveCount(0);

    await ecran.ligne('PMR-VT-001').locator('td').nth(1).click();
    const fiche = new FicheEnregistrement(page, 'module1');
    await expect(fiche.fiche).toBeVisible();
    await expect(page.getByTestId('pdf-module1')).toHaveText('PDF interne');
    await page.getByTestId('pdf-module1').scrollIntoViewIfNeeded();
    await page.screenshot({ path: join(artifacts, 'documents-fiche-telephone.png') });
    await page.getByTestId('pdf-module1').click();
    const apercu = new ApercuA4(page);
    await expect(apercu.dialogue).toBeVisible();
    const boite = await apercu.dialogue.boundingBox();
    expect(boite).toMatchObject({ x: 0, y: 0, width: 390, height: 800 });
    // A portrait record sheet: its label column set apart, the zoom fitted to the phone's width.
    await expect(apercu.feuille.locator('td.libelle').first()).toHaveText('N° bon livraison');
    await expect.poll(() => apercu.pourcentage()).toBeLessThan(50);
    await page.screenshot({ path: join(artifacts, 'apercu-a4-telephone.png') });
    // The application's Back request closes the preview first.
    await page.evaluate(() => window.dispatchEvent(new Event('kestor-back')));
    await expect(apercu.dialogue).toHaveCount(0);
    await expect(fiche.fiche).toBeVisible();
  });
});

test('application réelle : le moteur PDF n’est chargé qu’au premier document', async ({ page }) => {
  await page.setViewportSize({ width: 1280, height: 800 });
  const demandes: string[] = [];
  page.on('request', (r) => demandes.push(r.url()));
  await page.goto(harness.url);
  await new PageAcces(page).creerProprietaire();
  await page.getByTestId('charger-exemples-accueil').click();
  await page.getByTestId('nav-module2').click();
  const ecran = new EcranModule(page, 'module2');
  await expect(ecran.lignes()).toHaveCount(3);
  const lourds = () => demandes.filter((u) => /\/assets\/(pdfmake|vfs_fonts|operations|travailleurPdf)-/.test(u));
  expect(lourds()).toEqual([]);

  await page.getByTestId('fiche-vierge-module2').click();
  await expect(ecran.message).toContainText('fiche-vierge-module2-landscape.pdf (Paysage (A4 horizontal))', RENDU);
  expect(lourds().map((u) => /assets\/([A-Za-z_]+)-/.exec(u)?.[1]).sort()).toEqual(['operations', 'pdfmake', 'travailleurPdf', 'vfs_fonts']);
  expect(pdfEnregistre('fiche-vierge-module2-landscape.pdf').textes[0]).toMatch(/Repère\s+Code bande \/\s+Lot poulailler/);

  await page.getByTestId('apercu-module2').click();
  const apercu = new ApercuA4(page);
  await expect(apercu.feuille).toContainText('ÉTAT — SUIVI BANDES');
  await apercu.enregistrer.click();
  const nom = await fichierDuMessage(ecran, /module2-landscape-\d{13}\.pdf/);
  expect(pdfEnregistre(nom).textes[0]).toContain('TOTAL (3)');
  // The engine was fetched once, for both documents.
  expect(lourds().filter((u) => u.includes('pdfmake'))).toHaveLength(1);
  expect(readdirSync(dossier()).filter((f) => f.startsWith('module2-'))).toHaveLength(1);
});

test('images du profil : un WebP est converti en PNG pour le PDF, une image illisible est laissée de côté', async ({ page }) => {
  await page.setViewportSize({ width: 1280, height: 800 });
  await page.goto(harness.url);
  await new PageAcces(page).creerProprietaire();
  await page.getByTestId('charger-exemples-accueil').click();
  // A real WebP made by the browser's own encoder; the stamp is bytes that no decoder reads.
  const logo = await page.evaluate(() => {
    const toile = document.createElement('canvas');
    toile.width = 60;
    toile.height = 30;
    const c = toile.getContext('2d');
    if (c === null) throw new Error('canvas');
    c.fillStyle = '#1D3F91';
    c.fillRect(0, 0, 30, 30);
    c.fillStyle = '#E8A808';
    c.fillRect(30, 0, 30, 30);
    return toile.toDataURL('image/webp');
  });
  expect(logo.startsWith('data:image/webp;base64,')).toBe(true);
  const profil = {
    nomOrganisme: 'Ferme Avicole du Pool',
    afficherLogo: true,
    logoDataUrl: logo,
    apposerCachet: true,
    cachetDataUrl: 'data:image/png;base64,AAAAAAAAAAAAAAAA',
  };
  await page.evaluate(
    (valeur) =>
      new Promise<void>((ok, ko) => {
        const demande = indexedDB.open('kestor_com_kestor_plumora_app');
        demande.onerror = () => ko(new Error('ouverture'));
        demande.onsuccess = () => {
          const tx = demande.result.transaction('parametres', 'readwrite');
          tx.objectStore('parametres').put({ cle: 'structure', valeur });
          tx.oncomplete = () => {
            demande.result.close();
            ok();
          };
          tx.onerror = () => ko(new Error('écriture'));
        };
      }),
    profil,
  );
  // The profile is read when the application starts.
  await page.reload();
  if (await page.getByTestId('ecran-connexion').isVisible()) await new PageAcces(page).deverrouiller();
  await page.getByTestId('nav-module1').click();
  const ecran = new EcranModule(page, 'module1');
  await ecran.ouvrir('PMR-VT-001');
  await page.getByTestId('pdf-module1').click();
  const nom = await fichierDuMessage(ecran, /module1-portrait-\d{13}\.pdf/);
  await expect(ecran.message).toContainText('Image illisible laissée hors du document : cachet.');
  const pdf = pdfEnregistre(nom);
  expect(pdf.textes[0]).toContain('Ferme Avicole du Pool');
  // One image in the file (with the transparency mask of a PNG): the logo, as the PNG it was converted to.
  const lignes = execFileSync('pdfimages', ['-list', pdf.chemin], { encoding: 'utf8' }).trim().split('\n').slice(2);
  const images = lignes.filter((l) => /^\s*\d+\s+\d+\s+image\s/.test(l));
  expect(images).toHaveLength(1);
  expect(images[0]).toMatch(/^\s*1\s+\d+\s+image\s+60\s+30\b/);
  // The stored profile keeps its WebP.
  const stocke = await page.evaluate(
    () =>
      new Promise<string>((ok) => {
        const demande = indexedDB.open('kestor_com_kestor_plumora_app');
        demande.onsuccess = () => {
          const lecture = demande.result.transaction('parametres').objectStore('parametres').get('structure');
          lecture.onsuccess = () => {
            ok((lecture.result as { valeur: { logoDataUrl: string } }).valeur.logoDataUrl.slice(0, 23));
            demande.result.close();
          };
        };
      }),
  );
  expect(stocke).toBe('data:image/webp;base64,');
});
