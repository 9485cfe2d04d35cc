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

/** Exports a backup through the dialog and returns the file the host wrote. */
async function exporterSauvegarde(page: Page, ecran: EcranParametres): Promise<Buffer> {
  const dossier = join(harness.home, 'Documents', 'KESTOR Plumora');
  const avant = new Set(safeList(dossier));
  await ecran.exporter.click();
  await expect(page.getByRole('dialog', { name: 'Sauvegarde chiffrée AES-256-GCM' })).toBeVisible();
  await ecran.soumettre(PHRASE);
  await expect(ecran.dialogue).toHaveCount(0);
  await expect(ecran.message).toHaveText(/^Sauvegarde chiffrée AES-256-GCM créée\. Fichier enregistré dans : .*pmr-sauvegarde-\d+\.kestor\.json$/);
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
  await ecran.exporter.click();
  await ecran.soumettre('12345');
  await expect(ecran.erreur).toHaveText('La phrase secrète doit contenir au moins 6 caractères.');
  await page.getByTestId('annuler-sauvegarde').click();

  const fichier = await exporterSauvegarde(page, ecran);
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
    expect(await vidageBase(page)).toEqual(vide);
    await page.getByTestId('annuler-sauvegarde').click();
  }
});

test('restore: Back closes the dialog; the right passphrase brings the file back; a file made by Node restores too', async ({ page }) => {
  const ecran = await demarrer(page);
  await exemples(page, ecran, 'generer');
  const fichier = await exporterSauvegarde(page, ecran);
  const exportees = await tables(page);
  await exemples(page, ecran, 'effacer');

  await ecran.restaurer.setInputFiles({ name: 'a.json', mimeType: 'application/json', buffer: fichier });
  await expect(ecran.dialogue).toBeVisible();
  await page.evaluate(() => window.dispatchEvent(new Event('kestor-back')));
  await expect(ecran.dialogue).toHaveCount(0);
  await expect(ecran.ecran).toBeVisible();

  // The same file chosen again, the passphrase's accents typed decomposed.
  await ecran.restaurer.setInputFiles({ name: 'a.json', mimeType: 'application/json', buffer: fichier });
  await ecran.soumettre(PHRASE.normalize('NFD'));
  await expect(ecran.message).toHaveText('Sauvegarde restaurée : 5 module(s), 15 fiche(s).');
  expect(await tables(page)).toEqual(exportees);

  const vente = { id: 'v-node', op_uuid: 'op', version_enregistrement: 2, cree_le: 'a', modifie_le: 'b', est_exemple: false, est_formation: false, nom_client: 'Marché Node' };
  const depuisNode = chiffrer({ application: 'com.kestor.plumora_app', exporte_le: 'x', structure: { nomOrganisme: 'Ferme Node' }, ventes_avicoles: [vente] }, PHRASE);
  await ecran.restaurer.setInputFiles({ name: 'node.json', mimeType: 'application/json', buffer: Buffer.from(depuisNode) });
  await ecran.soumettre(PHRASE);
  await expect(ecran.message).toHaveText('Sauvegarde restaurée : 1 module(s), 1 fiche(s).');
  expect((await tables(page)).ventes_avicoles).toEqual([vente]);
  await expect(ecran.nom).toHaveValue('Ferme Node');
});

function safeList(dossier: string): string[] {
  try {
    return readdirSync(dossier);
  } catch {
    return [];
  }
}

test('settings screen at three widths in both themes', async ({ page }) => {
  test.setTimeout(90_000);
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
      await page.screenshot({ path: join(artifacts, 'sauvegarde-dialogue-telephone.png') });
      await page.getByTestId('annuler-sauvegarde').click();
    } else {
      await expect(page.getByRole('navigation', { name: 'Rubriques des paramètres' })).toBeHidden();
    }
  }
});
