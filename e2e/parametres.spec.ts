// The settings screen in the real application through the harness: identity
// saved and kept across a restart, images, check boxes, sliders, examples,
// and encrypted backups read by an independent implementation.
import { test, expect, type Page } from '@playwright/test';
import { createCipheriv, pbkdf2Sync, randomBytes } from 'node:crypto';
import { mkdirSync, readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { startHarness, type Harness } from './support/harness';
import { dechiffrer } from './support/sauvegarde';
import { vidageBase } from './support/idb';
import { PageAcces } from './models/acces';
import { EcranParametres } from './models/parametres';
import { PageTableauDeBord } from './models/tableau-de-bord';

const artifacts = join(__dirname, 'artifacts');
const PHRASE = 'Poulailler été 2026';
const TABLES = ['ventes_avicoles', 'bandes_poulailler', 'stocks_avicoles', 'clients_partenaires', 'caisse_avicole'];

let harness: Harness;
test.beforeAll(async () => {
  harness = await startHarness();
  mkdirSync(artifacts, { recursive: true });
});
test.afterAll(async () => harness.stop());

/** Console errors and warnings, page errors and CSP violations of a page. */
function surveiller(page: Page): string[] {
  const problemes: string[] = [];
  page.on('console', (m) => {
    if (m.type() === 'error' || m.type() === 'warning') problemes.push(`${m.type()}: ${m.text()}`);
  });
  page.on('pageerror', (e) => problemes.push(`pageerror: ${e.message}`));
  return problemes;
}

async function demarrer(page: Page, largeur = 1280, hauteur = 800): Promise<EcranParametres> {
  await page.setViewportSize({ width: largeur, height: hauteur });
  await page.goto(harness.url);
  await new PageAcces(page).creerProprietaire();
  const ecran = new EcranParametres(page);
  await ecran.ouvrir();
  return ecran;
}

/** An image drawn by the page's own canvas, in the given format. */
async function image(page: Page, type: string, largeur: number, hauteur: number): Promise<Buffer> {
  const dataUrl = await page.evaluate(
    ([t, l, h]) => {
      const toile = document.createElement('canvas');
      toile.width = l;
      toile.height = h;
      const d = toile.getContext('2d');
      if (d === null) throw new Error('canvas');
      d.fillStyle = '#1d3f91';
      d.fillRect(0, 0, l, h);
      d.fillStyle = '#e8a808';
      d.beginPath();
      d.arc(l / 2, h / 2, Math.min(l, h) / 3, 0, Math.PI * 2);
      d.fill();
      return toile.toDataURL(t);
    },
    [type, largeur, hauteur] as const,
  );
  return Buffer.from(dataUrl.slice(dataUrl.indexOf(',') + 1), 'base64');
}

async function profilStocke(page: Page): Promise<Record<string, unknown>> {
  const lignes = (await vidageBase(page)).parametres as { cle: string; valeur: Record<string, unknown> }[];
  return lignes.find((l) => l.cle === 'structure')?.valeur ?? {};
}

async function entreesMaj(page: Page): Promise<number> {
  const journal = (await vidageBase(page)).journal as { action: string }[];
  return journal.filter((e) => e.action === 'MAJ_PARAMETRES').length;
}

/** Width and height of an image data URL, decoded by the page. */
function tailleImage(page: Page, dataUrl: unknown): Promise<[number, number]> {
  return page.evaluate(
    (src) =>
      new Promise<[number, number]>((resoudre, rejeter) => {
        const i = new Image();
        i.onload = () => resoudre([i.naturalWidth, i.naturalHeight]);
        i.onerror = () => rejeter(new Error('image'));
        i.src = String(src);
      }),
    dataUrl,
  );
}

test('identity and country: kept in memory while typed, saved with one journal entry, back after a restart', async ({ page, context }) => {
  const ecran = await demarrer(page);
  await ecran.nom.fill('Ferme Avicole du Pool');
  await ecran.pays.selectOption('SN');
  await expect(ecran.mentions).toHaveValue('Sénégal\nDevise : FCFA (XOF)');
  await ecran.sauverIdentite.click();
  await expect(ecran.message).toHaveText('Identité et préférences documentaires enregistrées.');
  expect(await profilStocke(page)).toMatchObject({ nomOrganisme: 'Ferme Avicole du Pool', paysCode: 'SN', devise: 'FCFA' });
  expect(await entreesMaj(page)).toBe(1);
  await ecran.pays.selectOption('CD');
  await expect(ecran.mentions).toHaveValue('République démocratique du Congo\nDevise : CDF (CDF)');
  await ecran.pays.selectOption('SN');

  // A restart: the saved identity comes back, the unsaved name does not.
  await ecran.nom.fill('Nom jamais enregistré');
  const suivante = await context.newPage();
  await page.close();
  await suivante.setViewportSize({ width: 1280, height: 800 });
  await suivante.goto(harness.url);
  await new PageAcces(suivante).deverrouiller();
  await expect(suivante.getByRole('heading', { level: 1 })).toHaveText('Tableau de bord — Ferme Avicole du Pool');
  const apres = new EcranParametres(suivante);
  await apres.ouvrir();
  await expect(apres.nom).toHaveValue('Ferme Avicole du Pool');
  await expect(apres.pays).toHaveValue('SN');
});

test('images imported, converted and previewed; each check box journals one entry', async ({ page }) => {
  const problemes = surveiller(page);
  const ecran = await demarrer(page);

  // A PNG kept as it came, a WebP made PNG, a large one scaled to 1 600 px.
  const png = await image(page, 'image/png', 240, 120);
  await ecran.importer('logo').setInputFiles({ name: 'logo.png', mimeType: 'image/png', buffer: png });
  await expect(ecran.message).toHaveText('Visuel importé et activé pour vos documents A4.');
  await expect(ecran.apercu('logo')).toBeVisible();
  expect((await profilStocke(page)).logoDataUrl).toBe(`data:image/png;base64,${png.toString('base64')}`);

  await ecran.importer('signature').setInputFiles({ name: 'signature.webp', mimeType: 'image/webp', buffer: await image(page, 'image/webp', 300, 100) });
  await expect(ecran.apercu('signature')).toBeVisible();
  const signature = (await profilStocke(page)).signatureDataUrl;
  expect(String(signature)).toMatch(/^data:image\/png;base64,/);
  expect(await tailleImage(page, signature)).toEqual([300, 100]);

  await ecran.importer('cachet').setInputFiles({ name: 'cachet.png', mimeType: 'image/png', buffer: await image(page, 'image/png', 3000, 1500) });
  await expect(ecran.apercu('cachet')).toBeVisible();
  expect(await tailleImage(page, (await profilStocke(page)).cachetDataUrl)).toEqual([1600, 800]);
  expect(await profilStocke(page)).toMatchObject({ afficherLogo: true, apposerSignature: true, apposerCachet: true });

  await ecran.importer('logo').setInputFiles({ name: 'faux.png', mimeType: 'image/png', buffer: Buffer.from('pas une image') });
  await expect(ecran.message).toHaveText('Impossible de charger ce fichier image.');
  expect(await entreesMaj(page)).toBe(3);

  await ecran.caseACocher('apposerSignature').uncheck();
  await expect.poll(() => entreesMaj(page)).toBe(4);
  await ecran.caseACocher('afficherLogo').uncheck();
  await expect.poll(() => entreesMaj(page)).toBe(5);
  await ecran.caseACocher('apposerSignature').check();
  await expect.poll(() => entreesMaj(page)).toBe(6);
  expect(await profilStocke(page)).toMatchObject({ afficherLogo: false, apposerSignature: true, signatureDataUrl: signature });
  await page.screenshot({ path: join(artifacts, 'parametres-visuels-bureau.png') });
  // The previews are data URLs: the page's content security policy lets them through.
  expect(problemes).toEqual([]);
});

test('sliders apply to every form and stay, orientation choices, example buttons', async ({ page, context }) => {
  const ecran = await demarrer(page);
  await ecran.hauteur.fill('52');
  await ecran.ecart.fill('12');
  await expect(page.getByText('Hauteur (52 px)')).toBeVisible();
  await expect(page.getByText('Écart libellé (12 px)')).toBeVisible();
  expect(await page.evaluate(() => document.documentElement.style.getPropertyValue('--kestor-field-height'))).toBe('52px');
  expect(await page.evaluate(() => document.documentElement.style.getPropertyValue('--kestor-label-gap'))).toBe('12px');
  expect(await page.getByTestId('apercu-reglages-form').locator('input').evaluate((e) => e.getBoundingClientRect().height)).toBe(52);

  await page.getByTestId('param-orientation-liste-portrait').click();
  await expect(ecran.message).toHaveText('Orientation des états récapitulatifs enregistrée : Portrait.');

  await page.getByTestId('btn-generer-exemples').click();
  await expect(ecran.message).toHaveText('15 exemples créés.');
  await page.getByTestId('btn-effacer-exemples').click();
  await expect(ecran.message).toHaveText('15 exemples supprimés (vos fiches réelles sont préservées).');

  // The next start finds the sliders and the orientation where they were left.
  const suivante = await context.newPage();
  await page.close();
  await suivante.setViewportSize({ width: 1280, height: 800 });
  await suivante.goto(harness.url);
  await new PageAcces(suivante).deverrouiller();
  const apres = new EcranParametres(suivante);
  await apres.ouvrir();
  await expect(apres.hauteur).toHaveValue('52');
  await expect(suivante.getByTestId('param-orientation-liste-portrait')).toHaveAttribute('aria-checked', 'true');
  await suivante.getByTestId('btn-reset-reglages-form').click();
  await expect(apres.hauteur).toHaveValue('44');
});

function chiffrer(payload: unknown, phrase: string): string {
  const sel = randomBytes(16);
  const iv = randomBytes(12);
  const c = createCipheriv('aes-256-gcm', pbkdf2Sync(phrase, sel, 600000, 32, 'sha256'), iv);
  const donnees = Buffer.concat([c.update(JSON.stringify(payload), 'utf8'), c.final(), c.getAuthTag()]);
  const e = { version: 1, algorithme: 'AES-256-GCM', kdf: 'PBKDF2-SHA-256', iterations: 600000, sel: [...sel], iv: [...iv], donnees: [...donnees] };
  return JSON.stringify(e, null, 2);
}

async function tables(page: Page): Promise<Record<string, unknown[]>> {
  const base = await vidageBase(page);
  return Object.fromEntries(TABLES.map((t) => [t, base[t] ?? []]));
}

const CREEE = /Sauvegarde chiffrée AES-256-GCM créée\. Fichier enregistré dans : .*pmr-sauvegarde-\d+\.kestor\.json/;

/** Exports a backup through the dialog and returns the file the host wrote; `capture` names a screenshot of the outcome. */
async function exporterSauvegarde(page: Page, ecran: EcranParametres, capture?: string): Promise<Buffer> {
  const dossier = join(harness.home, 'Documents', 'KESTOR Plumora');
  const avant = new Set(safeList(dossier));
  await ecran.exporter.click();
  await expect(page.getByRole('dialog', { name: 'Sauvegarde chiffrée AES-256-GCM' })).toBeVisible();
  await ecran.soumettre(PHRASE);
  // The outcome stays in the dialog, where the user is looking; the message line says it too.
  await expect(ecran.resultat).toContainText(CREEE);
  await expect(ecran.message).toHaveText(new RegExp(`^${CREEE.source}$`));
  await expect(ecran.fermer).toBeFocused();
  if (capture !== undefined) await page.screenshot({ path: join(artifacts, capture) });
  await ecran.fermer.click();
  await expect(ecran.dialogue).toHaveCount(0);
  const nouveaux = safeList(dossier).filter((f) => !avant.has(f));
  expect(nouveaux).toHaveLength(1);
  return readFileSync(join(dossier, nouveaux[0] ?? ''));
}

async function exemples(page: Page, ecran: EcranParametres, action: 'generer' | 'effacer'): Promise<void> {
  await page.getByTestId(`btn-${action}-exemples`).click();
  await expect(ecran.message).toHaveText(
    action === 'generer' ? '15 exemples créés.' : '15 exemples supprimés (vos fiches réelles sont préservées).',
  );
}

test('encrypted backup made here is read by Node; a wrong passphrase, altered bytes or a foreign file change nothing', async ({ page }) => {
  const ecran = await demarrer(page);
  await exemples(page, ecran, 'generer');
  const dossier = join(harness.home, 'Documents', 'KESTOR Plumora');
  const fichiersAvant = safeList(dossier);
  await ecran.exporter.click();
  await ecran.soumettre('12345');
  await expect(ecran.erreur).toHaveText('La phrase secrète doit contenir au moins 6 caractères.');
  await ecran.soumettre(PHRASE, `${PHRASE}!`);
  await expect(ecran.erreur).toHaveText('Les deux phrases secrètes ne sont pas identiques : saisissez la même phrase deux fois.');
  await page.getByTestId('annuler-sauvegarde').click();
  // Neither try wrote a file nor counts as a backup.
  expect(safeList(dossier)).toEqual(fichiersAvant);
  await expect(ecran.derniereSauvegarde).toHaveText('Dernière sauvegarde : aucune sur cet appareil');

  const fichier = await exporterSauvegarde(page, ecran);
  await expect(ecran.derniereSauvegarde).toHaveText(/^Dernière sauvegarde : \d\d\/\d\d\/\d{4} à \d\d:\d\d$/);
  const payload = dechiffrer(fichier, PHRASE);
  const exportees = await tables(page);
  for (const t of TABLES) expect(payload[t]).toEqual(exportees[t]);
  expect(payload.structure).toMatchObject({ nomOrganisme: 'Mon Entreprise' });

  await exemples(page, ecran, 'effacer');
  const altere = JSON.parse(fichier.toString()) as { donnees: number[] };
  altere.donnees[10] = ((altere.donnees[10] ?? 0) + 1) % 256;
  const vide = await vidageBase(page);
  for (const [nom, contenu, phrase] of [
    ['mauvaise-phrase.json', fichier, 'une autre phrase'],
    ['altere.json', Buffer.from(JSON.stringify(altere, null, 2)), PHRASE],
    ['pas-json.json', Buffer.from('ceci n’est pas du JSON'), PHRASE],
  ] as const) {
    await ecran.restaurer.setInputFiles({ name: nom, mimeType: 'application/json', buffer: contenu });
    await ecran.soumettre(phrase);
    await expect(ecran.erreur).toHaveText('Phrase secrète incorrecte ou fichier de sauvegarde invalide.');
    await expect(ecran.apercuRestauration).toHaveCount(0);
    expect(await vidageBase(page)).toEqual(vide);
    await page.getByTestId('annuler-sauvegarde').click();
  }
});

test('restore: Back closes the dialog; the file is shown before it replaces anything; "Annuler" writes nothing; a file made by Node restores too', async ({ page }) => {
  const ecran = await demarrer(page);
  await exemples(page, ecran, 'generer');
  const fichier = await exporterSauvegarde(page, ecran);
  const exportees = await tables(page);
  const exporteLe = String(dechiffrer(fichier, PHRASE).exporte_le);
  await exemples(page, ecran, 'effacer');

  await ecran.restaurer.setInputFiles({ name: 'a.json', mimeType: 'application/json', buffer: fichier });
  await expect(ecran.dialogue).toBeVisible();
  await page.evaluate(() => window.dispatchEvent(new Event('kestor-back')));
  await expect(ecran.dialogue).toHaveCount(0);
  await expect(ecran.ecran).toBeVisible();

  // The same file chosen again, the passphrase's accents typed decomposed:
  // the summary comes first, and leaving there writes nothing.
  const avant = await vidageBase(page);
  await ecran.preparerRestauration('a.json', fichier, PHRASE.normalize('NFD'));
  const date = await page.evaluate((iso) => {
    const d = new Date(iso);
    const deux = (n: number) => String(n).padStart(2, '0');
    return `${deux(d.getDate())}/${deux(d.getMonth() + 1)}/${d.getFullYear()} à ${deux(d.getHours())}:${deux(d.getMinutes())}`;
  }, exporteLe);
  await expect(page.getByTestId('date-sauvegarde')).toHaveText(`Sauvegarde du ${date}.`);
  for (const id of ['module1', 'module2', 'module3', 'module4', 'module5']) {
    await expect(page.getByTestId(`restauration-${id}`).locator('td')).toHaveText(['0', '3']);
  }
  await expect(page.getByTestId('avertissement-restauration')).toContainText('seront perdues');
  await page.screenshot({ path: join(artifacts, 'sauvegarde-restauration-confirmation-bureau.png') });
  await page.getByTestId('annuler-sauvegarde').click();
  await expect(ecran.dialogue).toHaveCount(0);
  expect(await vidageBase(page)).toEqual(avant);

  await ecran.preparerRestauration('a.json', fichier, PHRASE);
  await ecran.confirmerRestauration.click();
  await expect(ecran.resultat).toHaveText('Sauvegarde restaurée : 5 module(s), 15 fiche(s).');
  await expect(ecran.message).toHaveText('Sauvegarde restaurée : 5 module(s), 15 fiche(s).');
  expect(await tables(page)).toEqual(exportees);
  await ecran.fermer.click();

  const vente = { id: 'v-node', op_uuid: 'op', version_enregistrement: 2, cree_le: 'a', modifie_le: 'b', est_exemple: false, est_formation: false, nom_client: 'Marché Node' };
  const depuisNode = chiffrer({ application: 'com.kestor.plumora_app', exporte_le: 'x', structure: { nomOrganisme: 'Ferme Node' }, ventes_avicoles: [vente] }, PHRASE);
  await ecran.preparerRestauration('node.json', Buffer.from(depuisNode), PHRASE);
  await expect(page.getByTestId('date-sauvegarde')).toHaveText('Sauvegarde sans date lisible.');
  await expect(page.getByTestId('restauration-module1').locator('td')).toHaveText(['3', '1']);
  await expect(page.getByTestId('restauration-module2').locator('td')).toHaveText(['3', 'absent (module conservé)']);
  await ecran.confirmerRestauration.click();
  await expect(ecran.message).toHaveText('Sauvegarde restaurée : 1 module(s), 1 fiche(s).');
  expect((await tables(page)).ventes_avicoles).toEqual([vente]);
  await expect(ecran.nom).toHaveValue('Ferme Node');
});

test('the backup card first, the outcome in the dialog, and the home reminder that leads there, at 1280 and 360 px', async ({ page }) => {
  const problemes = surveiller(page);
  await page.setViewportSize({ width: 1280, height: 800 });
  await page.goto(harness.url);
  await new PageAcces(page).creerProprietaire();
  const accueil = new PageTableauDeBord(page);
  const rappel = page.getByTestId('rappel-sauvegarde');
  // Nothing to protect yet: no reminder.
  await expect(accueil.total).toHaveText('0');
  await expect(rappel).toHaveCount(0);
  await accueil.chargerExemples.click();
  await expect(accueil.total).toHaveText('15');
  await expect(rappel).toContainText("Aucune sauvegarde n'a encore été faite sur cet appareil.");
  await page.screenshot({ path: join(artifacts, 'accueil-rappel-sauvegarde-bureau.png') });

  // The reminder leads to the card, first on the settings screen.
  await page.getByTestId('btn-rappel-sauvegarde').click();
  const ecran = new EcranParametres(page);
  await expect(ecran.carteSauvegarde).toBeInViewport();
  await expect(ecran.carteSauvegarde.locator('h2')).toHaveText('Sauvegarde');
  await expect(ecran.derniereSauvegarde).toHaveText('Dernière sauvegarde : aucune sur cet appareil');
  await expect(page.getByTestId('conseil-sauvegarde')).toContainText('clé USB ou un téléphone');
  await page.screenshot({ path: join(artifacts, 'parametres-sauvegarde-bureau.png') });

  await exporterSauvegarde(page, ecran, 'sauvegarde-dialogue-resultat-bureau.png');
  await expect(ecran.derniereSauvegarde).toHaveText(/^Dernière sauvegarde : \d\d\/\d\d\/\d{4} à \d\d:\d\d$/);
  await page.getByTestId('nav-accueil').click();
  await expect(accueil.ecran).toBeVisible();
  await expect(rappel).toHaveCount(0);

  // Eight days later (the stamp moved back by as much): the reminder comes back.
  await page.evaluate(() => {
    localStorage.setItem('kestor-derniere-sauvegarde', new Date(Date.now() - 8 * 24 * 3600 * 1000).toISOString());
  });
  await page.setViewportSize({ width: 360, height: 740 });
  await page.reload();
  await expect(rappel).toContainText(/^Dernière sauvegarde il y a 8 jours \(le \d\d\/\d\d\/\d{4} à \d\d:\d\d\)\./);
  await rappel.scrollIntoViewIfNeeded();
  await page.screenshot({ path: join(artifacts, 'accueil-rappel-sauvegarde-telephone.png') });
  expect(await page.evaluate(() => document.documentElement.scrollWidth)).toBeLessThanOrEqual(360);

  await page.getByTestId('btn-rappel-sauvegarde').click();
  await expect(ecran.carteSauvegarde).toBeInViewport();
  await page.screenshot({ path: join(artifacts, 'parametres-sauvegarde-telephone.png') });
  const fichier = await exporterSauvegarde(page, ecran, 'sauvegarde-dialogue-resultat-telephone.png');

  await ecran.preparerRestauration('a.json', fichier, PHRASE);
  expect(await page.evaluate(() => document.documentElement.scrollWidth)).toBeLessThanOrEqual(360);
  await page.screenshot({ path: join(artifacts, 'sauvegarde-restauration-confirmation-telephone.png') });
  await ecran.confirmerRestauration.click();
  await expect(ecran.resultat).toHaveText('Sauvegarde restaurée : 5 module(s), 15 fiche(s).');
  await page.screenshot({ path: join(artifacts, 'sauvegarde-restauration-resultat-telephone.png') });
  expect(problemes).toEqual([]);
});

function safeList(dossier: string): string[] {
  try {
    return readdirSync(dossier);
  } catch {
    return [];
  }
}

test('settings screen at three widths in both themes', async ({ page }) => {
  for (const [nom, largeur, hauteur] of [
    ['bureau', 1280, 800],
    ['tablette', 800, 1000],
    ['telephone', 360, 740],
  ] as const) {
    await page.setViewportSize({ width: largeur, height: hauteur });
    if (nom === 'bureau') {
      await page.goto(harness.url);
      await new PageAcces(page).creerProprietaire();
    }
    const ecran = new EcranParametres(page);
    if (!(await ecran.ecran.isVisible())) await ecran.ouvrir();
    for (const theme of ['clair', 'sombre']) {
      await page.evaluate((t) => document.documentElement.setAttribute('data-theme', t), theme);
      await page.evaluate(() => window.scrollTo(0, 0));
      expect(await page.evaluate(() => document.documentElement.scrollWidth)).toBeLessThanOrEqual(largeur);
      await page.screenshot({ path: join(artifacts, `parametres-${nom}-${theme}.png`), fullPage: true });
    }
    if (nom === 'telephone') {
      await expect(page.getByRole('navigation', { name: 'Rubriques des paramètres' })).toBeVisible();
      await expect(page.getByText('Hauteur (40 dp)')).toBeVisible();
      await ecran.exporter.click();
      await ecran.soumettre('court');
      await expect(ecran.erreur).toBeVisible();
      await expect(ecran.phraseConfirmation).toBeVisible();
      await page.screenshot({ path: join(artifacts, 'sauvegarde-dialogue-telephone.png') });
      await page.getByTestId('annuler-sauvegarde').click();
    } else {
      await expect(page.getByRole('navigation', { name: 'Rubriques des paramètres' })).toBeHidden();
    }
  }
});
