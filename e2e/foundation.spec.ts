import { test, expect, type Page, type ConsoleMessage } from '@playwright/test';
import { readFileSync, existsSync, writeFileSync, mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { startHarness, type Harness } from './support/harness';
import { hostWrappersScript } from './support/wrappers';

interface KestorHoteApi {
  enregistrerFichier(nom: string, type: string, base64: string, ouvrir?: boolean): Promise<{ ok: boolean; chemin: string; message: string }>;
  ouvrirWhatsApp(message: string, telephone?: string): Promise<{ ok: boolean; url: string; message: string }>;
  texteVersBase64(texte: string): string;
}
declare global {
  interface Window {
    KestorHote: KestorHoteApi;
    kestor?: { invoke(cmd: string, args: object): Promise<unknown> };
  }
}

const artifacts = join(__dirname, 'artifacts');

/** Loads the page and collects every console error, page error and CSP violation. */
async function openClient(page: Page, url: string): Promise<string[]> {
  const problems: string[] = [];
  page.on('console', (m: ConsoleMessage) => {
    if (m.type() === 'error' || m.type() === 'warning') problems.push(`${m.type()}: ${m.text()}`);
  });
  page.on('pageerror', (e) => problems.push(`pageerror: ${e.message}`));
  await page.addInitScript(() => {
    document.addEventListener('securitypolicyviolation', (e) => console.error(`CSP: ${e.violatedDirective} ${e.blockedURI}`));
  });
  await page.goto(url);
  // A fresh profile has no account: the client loads into the first-start face.
  await expect(page.getByTestId('entete-reduit')).toBeVisible();
  return problems;
}

async function loadWrappers(page: Page): Promise<void> {
  // Evaluated through the debugging protocol, not as an inline script: the
  // page's policy rightly refuses unhashed inline scripts.
  await page.evaluate(await hostWrappersScript());
}

test.describe('avec le pont du harnais', () => {
  let harness: Harness;
  test.beforeAll(async () => {
    harness = await startHarness();
  });
  test.afterAll(async () => harness.stop());

  test('la page se charge sans erreur sous sa politique de sécurité', async ({ page }) => {
    const response = await page.request.get(harness.url);
    const policy = response.headers()['content-security-policy'];
    // Scripts only from the client's files and the hashed bridge script.
    expect(policy).toMatch(/; script-src 'self' 'sha256-[A-Za-z0-9+/]+=*'$/);
    expect(policy).not.toMatch(/unsafe-eval|localhost|127\.0\.0\.1/);

    const problems = await openClient(page, harness.url);
    expect(await page.evaluate(() => typeof window.kestor?.invoke)).toBe('function');
    // The bridge object cannot be replaced by page code.
    expect(await page.evaluate(() => Object.isFrozen(window.kestor))).toBe(true);
    // An icon and a client route resolve like the window's fallback chain.
    expect((await page.request.get(`${harness.url}icones/recherche.svg`)).headers()['content-type']).toBe('image/svg+xml');
    const route = await page.request.get(`${harness.url}rejoindre-equipe`);
    expect(await route.text()).toContain('<div id="root"></div>');
    expect(problems).toEqual([]);

    mkdirSync(artifacts, { recursive: true });
    for (const [name, width, height] of [['bureau', 1280, 800], ['tablette', 800, 1000], ['telephone', 360, 740]] as const) {
      await page.setViewportSize({ width, height });
      await page.screenshot({ path: join(artifacts, `chargement-${name}.png`) });
    }
  });

  test('invoke fait l’aller-retour avec les commandes de l’hôte', async ({ page }) => {
    await openClient(page, harness.url);
    const chemin = await page.evaluate(() =>
      window.kestor!.invoke('enregistrer_fichier_local', {
        dossierApp: 'KESTOR Plumora',
        nomFichier: '../ventes.csv',
        contenuBase64: 'YTtiDQo=',
        ouvrirApres: false,
      }),
    );
    const attendu = join(harness.home, 'Documents', 'KESTOR Plumora', '_ventes.csv');
    expect(chemin).toBe(attendu);
    expect(readFileSync(attendu, 'latin1')).toBe('a;b\r\n');

    const refus = (cmd: string, args: object) =>
      page.evaluate(
        ([c, a]) => window.kestor!.invoke(c as string, a as object).then(() => 'résolu', (e: Error) => e.message),
        [cmd, args] as const,
      );
    expect(await refus('ouvrir_url_externe', {})).toBe('Argument « url » manquant pour la commande ouvrir_url_externe.');
    expect(await refus('commande_inconnue', {})).toBe('Commande inconnue : commande_inconnue');
    expect(await refus('ouvrir_url_externe', { url: 'http://wa.me/1' })).toBe(
      "Seule l'ouverture volontaire de WhatsApp est autorisée.",
    );
    expect(existsSync(harness.openedLog)).toBe(false);
  });

  test('les enveloppes du client enregistrent par l’hôte et ouvrent WhatsApp sans interpréteur', async ({ page }) => {
    await openClient(page, harness.url);
    await loadWrappers(page);
    const saved = await page.evaluate(() =>
      window.KestorHote.enregistrerFichier('Fiche été.pdf', 'application/pdf', window.KestorHote.texteVersBase64('%PDF-1.7'), true),
    );
    const chemin = join(harness.home, 'Documents', 'KESTOR Plumora', 'Fiche _t_.pdf');
    expect(saved).toEqual({ ok: true, chemin, message: `Fichier enregistré dans : ${chemin}` });
    expect(readFileSync(chemin, 'utf8')).toBe('%PDF-1.7');

    // Shell metacharacters reach the opener as one argument and run nothing.
    const message = "Bonjour & bienvenue; $(touch pwned) l'équipe";
    const whatsapp = await page.evaluate((m) => window.KestorHote.ouvrirWhatsApp(m, '+242 06 000 00 00'), message);
    expect(whatsapp.ok).toBe(true);
    expect(whatsapp.url).toBe(`https://wa.me/242060000000?text=${encodeURIComponent(message)}`);
    await expect.poll(() => (existsSync(harness.openedLog) ? readFileSync(harness.openedLog, 'utf8') : '')).toBe(
      `${chemin}\n${whatsapp.url}\n`,
    );
    expect(existsSync(join(harness.home, 'pwned'))).toBe(false);

    // A file where the folder should be: the failure comes back as a message.
    writeFileSync(join(harness.home, 'Documents', 'KESTOR'), 'x');
    const failed = await page.evaluate(() =>
      window.kestor!.invoke('enregistrer_fichier_local', {
        dossierApp: 'KESTOR',
        nomFichier: 'a.csv',
        contenuBase64: '',
        ouvrirApres: false,
      }).then(
        () => 'résolu',
        (e: Error) => e.message,
      ),
    );
    expect(failed).toMatch(/^Création dossier impossible : \S/);
  });
});

test.describe('dans un navigateur ordinaire (--no-bridge)', () => {
  let harness: Harness;
  test.beforeAll(async () => {
    harness = await startHarness({ bridge: false });
  });
  test.afterAll(async () => harness.stop());

  test('un CSV enregistré est téléchargé au lieu d’appeler l’hôte', async ({ page }) => {
    const problems = await openClient(page, harness.url);
    expect(await page.evaluate(() => window.kestor)).toBeUndefined();
    await loadWrappers(page);
    const contenu = 'Client;Montant\r\nMarché Total;1 250 000\r\n';
    const [download, result] = await Promise.all([
      page.waitForEvent('download'),
      page.evaluate((c) => window.KestorHote.enregistrerFichier('ventes.csv', 'text/csv', window.KestorHote.texteVersBase64(c)), contenu),
    ]);
    expect(result).toEqual({ ok: true, chemin: 'ventes.csv', message: 'Fichier « ventes.csv » téléchargé.' });
    expect(download.suggestedFilename()).toBe('ventes.csv');
    expect(readFileSync((await download.path())!, 'utf8')).toBe(contenu);
    expect(existsSync(join(harness.home, 'Documents'))).toBe(false);
    // The bridge endpoint does not exist without the bridge.
    expect((await page.request.post(`${harness.url}__bridge`, { data: { cmd: 'ouvrir_url_externe', args: {} } })).status()).toBe(405);
    expect(problems).toEqual([]);
  });
});
