import { test, expect, type Page } from '@playwright/test';
import { existsSync, mkdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { imagesPages, nettoyerPdf, verifierPdf } from '../client/src/documents/outilsPdf';
import { vidageBase } from './support/idb';
import { startHarness, type Harness } from './support/harness';
import { EcranFormation } from './models/formation';
import { EcranModule } from './models/ecran-module';
import { FormulaireEnregistrement } from './models/formulaire';

// The training screen in Chromium, on the real application served by the
// harness: practice records kept apart from the real books, evaluations,
// and the titles saved through the bridge and read back with qpdf and poppler.

const artifacts = join(__dirname, 'artifacts');
const APPRENANT = 'Awa Traoré';
const ORGANISME = 'Ferme Avicole du Pool';
/** A rendering takes seconds on a busy machine, the first one longer (the engine is fetched and started). */
const RENDU = { timeout: 120_000 };

let harness: Harness;
test.beforeAll(async () => {
  harness = await startHarness();
  mkdirSync(artifacts, { recursive: true });
});
test.afterAll(async () => {
  nettoyerPdf();
  await harness.stop();
});

const dossier = () => join(harness.home, 'Documents', 'KESTOR Plumora');

/** The owner, with a full name of his own and an organisation that must never reach a title. */
async function demarrer(page: Page): Promise<EcranFormation> {
  await page.goto(harness.url);
  await page.getByTestId('champ-nom-organisme').fill(ORGANISME);
  await page.getByTestId('champ-identifiant').fill('awa');
  await page.getByTestId('champ-pin').fill('123456');
  await page.getByTestId('champ-pin-confirmation').fill('123456');
  await page.getByTestId('bouton-configurer-structure').click();
  await page.getByTestId('champ-signataire-nom').fill(APPRENANT);
  await page.getByTestId('bouton-creer-proprietaire').click();
  // PBKDF2 with 600 000 iterations runs before the dashboard appears.
  await expect(page.getByTestId('accueil')).toBeVisible();
  return new EcranFormation(page);
}

async function allerFormation(page: Page): Promise<void> {
  // After a reload the frame comes back first: only then can the side bar's presence be told.
  await expect(page.getByTestId('cadre')).toBeVisible();
  const lien = page.getByTestId('nav-formation');
  if (await lien.isVisible()) await lien.click();
  else {
    await page.getByTestId('bouton-menu-mobile').click();
    await page.getByTestId('drawer-modules').getByText('Formation').click();
  }
  await expect(page.getByTestId('ecran-formation')).toBeVisible();
}

/** The PDF whose path the message gives, checked by qpdf and read by poppler. */
function pdfDuMessage(message: string, nom: RegExp) {
  const fichier = nom.exec(message)?.[0];
  if (fichier === undefined) throw new Error(message);
  const chemin = join(dossier(), fichier);
  expect(existsSync(chemin), chemin).toBe(true);
  const pdf = verifierPdf(readFileSync(chemin).toString('base64'), fichier.replace(/\.pdf$/, ''));
  return { ...pdf, fichier, texte: (pdf.textes[0] ?? '').replace(/\s+/g, ' ') };
}

const aujourdhui = () => {
  const d = new Date();
  return `${String(d.getDate()).padStart(2, '0')}/${String(d.getMonth() + 1).padStart(2, '0')}/${String(d.getFullYear())}`;
};

test('pratique : les fiches d’entraînement restent dans le mode formation et hors des comptes', async ({ page }) => {
  await page.setViewportSize({ width: 1280, height: 800 });
  const formation = await demarrer(page);
  await allerFormation(page);
  await expect(page.getByRole('heading', { level: 2 })).toHaveText('Formation officielle — KESTOR Plumora');
  await expect(formation.progression).toHaveText(
    'Apprenant : Awa Traoré · Progression : 0 module(s) réussi(s) sur 5 (seuil de réussite : 14/20).',
  );
  await expect(formation.carte('module1')).toContainText('À commencer');
  await expect(formation.note('module1')).toHaveText('À évaluer');

  await formation.carte('module1').getByText("S'entraîner en mode formation").click();
  await expect(page.getByTestId('banniere-formation')).toContainText('Mode formation — Données fictives isolées');
  const ecran = new EcranModule(page, 'module1');
  await ecran.attendreChargement();
  await ecran.ajouter.click();
  const form = new FormulaireEnregistrement(page, 'module1');
  await form.remplir({ nom_client: 'Client exercice', quantite: '3', prix_unitaire: '4000', montant_verse: '0' });
  await form.enregistrer.click();
  await expect(ecran.message).toContainText('Enregistrement créé avec succès.');
  await expect(ecran.ligne('Client exercice')).toBeVisible();
  await page.screenshot({ path: join(artifacts, 'formation-pratique-bureau.png') });

  // Back to the operational books: the practice record is not there, nor in the counts.
  await page.getByTestId('btn-quitter-formation').click();
  await expect(page.getByTestId('banniere-formation')).toBeHidden();
  await expect(ecran.ligne('Client exercice')).toHaveCount(0);
  await page.getByTestId('nav-accueil').click();
  await expect(page.getByTestId('compte-module1')).toHaveText('0');
  await expect(page.getByTestId('kpi-total-fiches')).toHaveText('0');

  const base = await vidageBase(page);
  const ventes = base.ventes_avicoles as { nom_client: string; est_formation: boolean }[];
  expect(ventes).toEqual([expect.objectContaining({ nom_client: 'Client exercice', est_formation: true })]);
  // A practice save writes no journal entry.
  expect((base.journal as { action: string }[]).map((e) => e.action)).not.toContain('CREATION');

  await allerFormation(page);
  await expect(formation.fiches('module1')).toHaveText('1');
  await expect(formation.fiches('module2')).toHaveText('0');
  await page.setViewportSize({ width: 800, height: 900 });
  await page.screenshot({ path: join(artifacts, 'formation-tablette.png') });
});

test('évaluations et certificat : messages exacts, meilleure note gardée, PDF lisible', async ({ page }) => {
  await page.setViewportSize({ width: 1280, height: 800 });
  const formation = await demarrer(page);
  await allerFormation(page);
  const nom1 = (await formation.carte('module1').locator('strong').first().innerText()).trim();
  const nom2 = (await formation.carte('module2').locator('strong').first().innerText()).trim();

  await page.getByTestId('evaluer-module1').click();
  await expect(formation.quiz.locator('h3')).toHaveText(`Évaluation vérifiée — ${nom1} (notée sur 20)`);
  await formation.soumettre.click();
  await expect(formation.message).toHaveText("Répondez à l'ensemble des 5 questions avant de valider votre évaluation.");
  await page.getByRole('button', { name: 'Annuler' }).click();
  await expect(formation.quiz).toBeHidden();

  await formation.evaluer('module1', 4);
  await expect(formation.message).toHaveText(`Évaluation réussie pour « ${nom1} » : 16/20 (4/5 bonnes réponses). Certificat officiel débloqué !`);
  await expect(formation.carte('module1')).toContainText('Réussi');
  await expect(formation.note('module1')).toHaveText('16/20');

  await formation.evaluer('module2', 3);
  await expect(formation.message).toHaveText('Note obtenue : 12/20 (3/5). Le seuil requis est de 14/20 — relisez le guide et réessayez.');
  await expect(formation.carte('module2')).toContainText('À reprendre');
  await expect(page.getByTestId('certificat-module2')).toHaveCount(0);

  // A worse attempt: reported as such, the best note and the badge stay.
  await formation.evaluer('module1', 2);
  await expect(formation.message).toHaveText('Note obtenue : 8/20 (2/5). Le seuil requis est de 14/20 — relisez le guide et réessayez.');
  await expect(formation.note('module1')).toHaveText('16/20');
  await expect(formation.carte('module1')).toContainText('Réussi');
  await expect(formation.progression).toContainText('1 module(s) réussi(s) sur 5');

  await page.reload();
  await allerFormation(page);
  await expect(formation.note('module1')).toHaveText('16/20');

  await page.getByTestId('certificat-module1').click();
  await expect(formation.dialogue).toBeVisible();
  const reference = (await page.getByTestId('reference-titre').innerText()).trim();
  expect(reference).toMatch(/^CERT-PMR-MODULE1-\d{4}$/);
  await expect(formation.dialogue).toContainText('Certificat de réussite KESTOR');
  await expect(formation.dialogue).toContainText('CERTIFICAT OFFICIEL DE RÉUSSITE DE MODULE');
  await expect(formation.dialogue).toContainText(`KESTOR certifie que ${APPRENANT} a réussi le module « ${nom1} » de KESTOR Plumora avec la note vérifiée de 16/20.`);
  await expect(formation.dialogue).toContainText(`Fait à Brazzaville, le ${aujourdhui()}`);
  await expect(formation.dialogue.getByAltText('Cachet officiel KESTOR')).toBeVisible();
  await page.screenshot({ path: join(artifacts, 'formation-certificat-bureau.png') });

  await formation.telecharger.click();
  const enregistre = formation.dialogue.getByTestId('resultat-titre');
  await expect(enregistre).toContainText(/^Fichier enregistré dans : /, RENDU);
  const pdf = pdfDuMessage(await enregistre.innerText(), /Certificat-KESTOR-CERT-PMR-MODULE1-\d{4}\.pdf/);
  expect(pdf.fichier).toBe(`Certificat-KESTOR-${reference}.pdf`);
  expect([pdf.pages, pdf.largeur, pdf.hauteur]).toEqual([1, 595.28, 841.89]);
  for (const attendu of [
    APPRENANT,
    `Réf. : ${reference}`,
    `« ${nom1} »`,
    'note vérifiée de 16/20 (seuil requis : 14/20)',
    `${nom1} — Note 16/20`,
    `Fait à Brazzaville, le ${aujourdhui()}`,
    'KESTOR Plumora (v1.0.1)',
  ]) {
    expect(pdf.texte).toContain(attendu);
  }
  expect(pdf.texte).not.toContain(ORGANISME);
  const [image] = imagesPages(pdf.chemin, 60);
  if (image !== undefined) writeFileSync(join(artifacts, 'formation-certificat-pdf.png'), readFileSync(image));

  // The dialog closes; a second opening shows the same reference.
  await page.getByTestId('fermer-titre').click();
  await expect(formation.dialogue).toBeHidden();
  await page.getByTestId('certificat-module1').click();
  await expect(page.getByTestId('reference-titre')).toHaveText(reference);
  // Back (a platform back key) closes the dialog before it leaves the screen.
  await page.evaluate(() => window.dispatchEvent(new Event('kestor-back')));
  await expect(formation.dialogue).toBeHidden();
  await expect(formation.ecran).toBeVisible();
});

test('téléphone : tous les modules réussis, diplôme à référence nouvelle, échec d’enregistrement signalé', async ({ page }) => {
  await page.setViewportSize({ width: 360, height: 740 });
  const formation = await demarrer(page);
  await allerFormation(page);
  for (const id of ['module1', 'module2', 'module3', 'module4']) await formation.evaluer(id, 5);
  await expect(formation.carteDiplome).toHaveCount(0);
  await formation.evaluer('module5', 4);
  await expect(formation.progression).toContainText('5 module(s) réussi(s) sur 5');
  await expect(formation.carteDiplome).toContainText('Diplôme officiel KESTOR de fin de formation acquis');
  await expect(formation.carteDiplome).toContainText('Tous les 5 modules ont atteint le seuil de 14/20.');
  await page.screenshot({ path: join(artifacts, 'formation-telephone.png'), fullPage: true });

  const references: string[] = [];
  for (let i = 0; i < 2; i += 1) {
    await formation.carteDiplome.getByText('Ouvrir le diplôme officiel KESTOR').click();
    await expect(formation.dialogue).toContainText('DIPLÔME OFFICIEL KESTOR DE FIN DE FORMATION');
    references.push((await page.getByTestId('reference-titre').innerText()).trim());
    if (i === 0) await page.getByTestId('fermer-titre').click();
  }
  expect(references[0]).toMatch(/^DIPL-PMR-\d{4}$/);
  expect(references[1]).toMatch(/^DIPL-PMR-\d{4}$/);
  expect(references[1]).not.toBe(references[0]);
  await expect(formation.dialogue).toContainText(
    `KESTOR certifie que ${APPRENANT} a réussi l'intégralité des 5 modules de formation à l'utilisation de KESTOR Plumora.`,
  );
  await page.screenshot({ path: join(artifacts, 'formation-diplome-telephone.png') });
  // Nothing of the sheet runs past the dialog on a phone.
  const deborde = await formation.dialogue.evaluate((d) => d.scrollWidth > d.clientWidth + 1);
  expect(deborde).toBe(false);

  // A file in the way of the application's folder: the save fails, and says so.
  mkdirSync(join(harness.home, 'Documents'), { recursive: true });
  rmSync(dossier(), { recursive: true, force: true });
  writeFileSync(dossier(), 'pas un dossier');
  await formation.telecharger.click();
  const resultat = formation.dialogue.getByTestId('resultat-titre');
  await expect(resultat).toContainText(/^Échec d'enregistrement Windows : /, RENDU);
  await expect(formation.message).toContainText(/^Échec d'enregistrement Windows : /);
  rmSync(dossier());

  await formation.telecharger.click();
  await expect(resultat).toContainText(/^Fichier enregistré dans : /, RENDU);
  const pdf = pdfDuMessage(await resultat.innerText(), /Diplome-KESTOR-DIPL-PMR-\d{4}\.pdf/);
  expect(pdf.fichier).toBe(`Diplome-KESTOR-${references[1] ?? ''}.pdf`);
  expect(pdf.pages).toBe(1);
  for (const attendu of [
    'DIPLÔME OFFICIEL KESTOR DE FIN DE FORMATION',
    APPRENANT,
    `Réf. : ${references[1] ?? ''}`,
    'Intégralité des 5 modules métier',
    `Fait à Brazzaville, le ${aujourdhui()}`,
  ]) {
    expect(pdf.texte).toContain(attendu);
  }
  expect(pdf.texte).not.toContain(ORGANISME);
  const [image] = imagesPages(pdf.chemin, 60);
  if (image !== undefined) writeFileSync(join(artifacts, 'formation-diplome-pdf.png'), readFileSync(image));
});
