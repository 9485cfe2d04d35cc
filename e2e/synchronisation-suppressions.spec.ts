// Two devices of the real application (two browser contexts, each with its
// own IndexedDB) exchange packages through the team screen: a deletion met by
// a later edit goes to the conflict dialog, stale tombstones no longer undo
// newer versions, and files that are not packages are refused untouched.
import { test, expect, type Browser, type Page } from '@playwright/test';
import { pbkdf2Sync, createCipheriv, randomBytes } from 'node:crypto';
import { mkdirSync, readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import type { EnregistrementModule } from '../client/src/records/catalogue';
import { startHarness, type Harness } from './support/harness';
import { vidageBase } from './support/idb';
import { syncBundle } from './support/wrappers';
import { PageAcces } from './models/acces';
import { ModaleConflits } from './models/conflits-sync';

const artifacts = join(__dirname, 'artifacts');
const STOCKS = 'stocks_avicoles';
const VENTES = 'ventes_avicoles';

let harness: Harness;
test.beforeAll(async () => {
  harness = await startHarness();
  mkdirSync(artifacts, { recursive: true });
});
test.afterAll(async () => harness.stop());

const dossier = () => join(harness.home, 'Documents', 'KESTOR Plumora');
function fichiers(): string[] {
  try {
    return readdirSync(dossier());
  } catch {
    return [];
  }
}

/** One device: the owner signed in, on the team screen; records are seeded beside the screens. */
class Appareil {
  constructor(readonly page: Page) {}

  static async ouvrir(browser: Browser): Promise<Appareil> {
    const contexte = await browser.newContext({ viewport: { width: 1280, height: 900 } });
    const page = await contexte.newPage();
    await page.goto(harness.url);
    await new PageAcces(page).creerProprietaire('chef');
    await page.evaluate((await syncBundle()).script);
    await page.getByTestId('nav-equipe').click();
    await expect(page.getByTestId('ecran-equipe')).toBeVisible();
    return new Appareil(page);
  }

  message = () => this.page.getByTestId('message-equipe');

  sauver(table: string, donnees: Record<string, string | number>): Promise<EnregistrementModule> {
    return this.page.evaluate(([t, d]) => window.KestorSync.sauver(t, d), [table, donnees] as const);
  }

  supprimer(table: string, id: string, par: string): Promise<number> {
    return this.page.evaluate(([t, i, u]) => window.KestorSync.supprimer(t, [i], u), [table, id, par] as const);
  }

  async fiche(table: string, id: string): Promise<EnregistrementModule | undefined> {
    return (await this.page.evaluate((t) => window.KestorSync.lire(t), table)).find((e) => e.id === id);
  }

  tombstones(): Promise<{ table: string; id: string; deleted_at: string; deleted_by: string }[]> {
    return this.page.evaluate(() => window.KestorSync.tombstones());
  }

  /** The team screen's export; returns the text of the file the host wrote. */
  async exporter(): Promise<string> {
    const avant = new Set(fichiers());
    // The host writes a hidden partial file first and renames it when complete.
    const paquets = () => fichiers().filter((f) => /^sync-pmr-\d+\.json$/.test(f) && !avant.has(f));
    await this.page.getByTestId('btn-exporter-paquet-sync').click();
    await expect.poll(() => paquets().length).toBe(1);
    const nom = paquets()[0] ?? '';
    await expect(this.message()).toContainText('Paquet de synchronisation exporté');
    return readFileSync(join(dossier(), nom), 'utf8');
  }

  /** The team screen's file picker; waits for the outcome's message. */
  async importer(texte: string, attendu: string, nom = 'sync-pmr-1.json'): Promise<void> {
    await this.page.getByTestId('input-importer-paquet-sync').setInputFiles({ name: nom, mimeType: 'application/json', buffer: Buffer.from(texte) });
    await expect(this.message()).toHaveText(attendu);
  }
}

const bilan = (ajoutes: number, maj: number, supprimes: number, conflits: number) =>
  `Synchronisation : ${ajoutes} ajouté(s), ${maj} mis à jour, ${supprimes} supprimé(s), ${conflits} conflit(s) à arbitrer.`;

test('a deletion met by a later edit asks, and each choice reaches the other device', async ({ browser }) => {
  const a = await Appareil.ouvrir(browser);
  const b = await Appareil.ouvrir(browser);
  // The collaborator who deletes on A is known on B by her name.
  await b.page.getByTestId('collab-nom').fill('Awa Diop');
  await b.page.getByTestId('collab-id').fill('awa');
  await b.page.getByTestId('collab-mdp').fill('secret1');
  await b.page.getByTestId('collab-pin').fill('123456');
  await b.page.getByTestId('collab-role').selectOption('gestionnaire');
  await b.page.getByTestId('btn-creer-collab').click();
  await expect(b.page.locator('[data-testid="ligne-compte"][data-identifiant="awa"]')).toBeVisible();

  await a.sauver(STOCKS, { id: 'stock-mais', designation: 'Maïs concassé', stock_actuel: 9 });
  await a.sauver(VENTES, { id: 'vente-marche', nom_client: 'Marché Total', quantite: 10 });
  await b.importer(await a.exporter(), bilan(2, 0, 0, 0));

  // A deletes both; B, not knowing, changes both afterwards.
  await a.supprimer(STOCKS, 'stock-mais', 'awa');
  await a.supprimer(VENTES, 'vente-marche', 'awa');
  const supprimeLe = (await a.tombstones()).find((t) => t.id === 'stock-mais')?.deleted_at ?? '';
  await b.sauver(STOCKS, { id: 'stock-mais', stock_actuel: 33 });
  await b.sauver(VENTES, { id: 'vente-marche', quantite: 12 });

  // Nothing is deleted: two deletion conflicts wait.
  await b.importer(await a.exporter(), bilan(0, 0, 0, 2));
  const modale = new ModaleConflits(b.page);
  await expect(modale.titre).toHaveText('Conflit de synchronisation (2 restants)');
  const quand = await b.page.evaluate((iso) => {
    const d = new Date(iso);
    const deux = (n: number) => String(n).padStart(2, '0');
    return `${deux(d.getDate())}/${deux(d.getMonth() + 1)}/${d.getFullYear()} à ${deux(d.getHours())}:${deux(d.getMinutes())}`;
  }, supprimeLe);
  await expect(b.page.getByTestId('conflit-suppression')).toHaveText(
    `Version distante : supprimée sur l'autre appareil le ${quand}, par Awa Diop.`,
  );
  await expect(modale.table.locator('thead th')).toHaveText(['Champ', 'Ma version locale (v2)']);
  await expect(modale.table.locator('tr[data-cle="stock_actuel"] td')).toHaveText(['33']);
  await expect(modale.garderLocal).toHaveText('Garder ma version');
  await expect(modale.prendreDistant).toHaveText('Accepter la suppression');
  await b.page.screenshot({ path: join(artifacts, 'conflit-suppression-bureau.png') });
  await b.page.setViewportSize({ width: 360, height: 740 });
  expect(await b.page.evaluate(() => document.documentElement.scrollWidth)).toBeLessThanOrEqual(360);
  await b.page.screenshot({ path: join(artifacts, 'conflit-suppression-telephone.png') });
  await b.page.setViewportSize({ width: 1280, height: 900 });

  // Keep the stock (a new version above the stored one), accept the sale's deletion.
  await modale.garderLocal.click();
  await expect(modale.titre).toHaveText('Conflit de synchronisation (1 restant)');
  await modale.prendreDistant.click();
  await modale.fermee();
  await expect(modale.message).toContainText('Conflit résolu sur vente-marc (suppression acceptée).');
  expect(await b.fiche(STOCKS, 'stock-mais')).toMatchObject({ version_enregistrement: 3, stock_actuel: 33 });
  expect(await b.fiche(VENTES, 'vente-marche')).toBeUndefined();
  expect((await b.tombstones()).map((t) => [t.id, t.deleted_by])).toEqual([['vente-marche', 'awa']]);
  expect((await b.page.evaluate(() => window.KestorSync.journal())).slice(-2)).toEqual([
    `CONFLIT_RESOLU_LOCAL ${STOCKS}:stock-mais version=3`,
    `CONFLIT_RESOLU_DISTANT ${VENTES}:vente-marche suppression`,
  ]);

  // B's next package brings the kept stock back to A, which drops its tombstone.
  await a.importer(await b.exporter(), bilan(1, 0, 0, 0));
  expect(await a.fiche(STOCKS, 'stock-mais')).toMatchObject({ version_enregistrement: 3, stock_actuel: 33 });
  expect((await a.tombstones()).map((t) => t.id)).toEqual(['vente-marche']);
  // And the exchange has settled: nothing more either way.
  await b.importer(await a.exporter(), bilan(0, 0, 0, 0));
  await expect(modale.dialogue).toHaveCount(0);
});

for (const sens of ['A deletes, B edits', 'B deletes, A edits'] as const) {
  test(`stale tombstones: ${sens}, the newest version ends on both devices`, async ({ browser }) => {
    const premier = await Appareil.ouvrir(browser);
    const second = await Appareil.ouvrir(browser);
    const [supprime, modifie] = sens === 'A deletes, B edits' ? [premier, second] : [second, premier];

    await premier.sauver(STOCKS, { id: 'stock-aliment', designation: 'Aliment démarrage', stock_actuel: 5 });
    await second.importer(await premier.exporter(), bilan(1, 0, 0, 0));
    await supprime.supprimer(STOCKS, 'stock-aliment', 'chef');
    await modifie.sauver(STOCKS, { id: 'stock-aliment', stock_actuel: 9 });

    // The edited record comes back where it was deleted, and loses its tombstone there.
    await supprime.importer(await modifie.exporter(), bilan(1, 0, 0, 0));
    expect(await supprime.tombstones()).toEqual([]);
    await modifie.sauver(STOCKS, { id: 'stock-aliment', stock_actuel: 33 });

    // Its older copy goes back without undoing version 3, then version 3 travels.
    await modifie.importer(await supprime.exporter(), bilan(0, 0, 0, 0));
    await supprime.importer(await modifie.exporter(), bilan(0, 1, 0, 0));
    for (const d of [premier, second]) {
      expect(await d.fiche(STOCKS, 'stock-aliment')).toMatchObject({ version_enregistrement: 3, stock_actuel: 33 });
      expect(await d.tombstones()).toEqual([]);
    }
  });
}

/** An encrypted backup as the backup card writes it (AES-256-GCM, PBKDF2-SHA-256). */
function sauvegardeChiffree(contenu: unknown): string {
  const sel = randomBytes(16);
  const iv = randomBytes(12);
  const cle = pbkdf2Sync('phrase de secours', sel, 600_000, 32, 'sha256');
  const chiffreur = createCipheriv('aes-256-gcm', cle, iv);
  const donnees = Buffer.concat([chiffreur.update(JSON.stringify(contenu)), chiffreur.final(), chiffreur.getAuthTag()]);
  return JSON.stringify(
    { version: 1, algorithme: 'AES-256-GCM', kdf: 'PBKDF2-SHA-256', iterations: 600_000, sel: [...sel], iv: [...iv], donnees: [...donnees] },
    null,
    2,
  );
}

test('files that are not packages are refused and change nothing; an older package still imports', async ({ browser }) => {
  const d = await Appareil.ouvrir(browser);
  await d.sauver(STOCKS, { id: 'stock-garde', designation: 'Vaccin Newcastle', stock_actuel: 4 });
  await d.sauver(VENTES, { id: 'vente-garde', nom_client: 'Marché Total' });
  await d.supprimer(VENTES, 'vente-garde', 'chef');
  await d.sauver(VENTES, { id: 'vente-restante', nom_client: 'Épicerie du Rond-Point' });

  const fiche = { id: 'intrus', op_uuid: 'op-intrus', version_enregistrement: 1, cree_le: '2026-11-01T08:00:00.000Z', modifie_le: '2026-11-01T08:00:00.000Z', est_exemple: false, est_formation: false };
  const tombe = { table: STOCKS, id: 'stock-garde', deleted_at: '2099-01-01T00:00:00.000Z', deleted_by: 'intrus' };
  const clair = { application: 'com.kestor.app', exporte_le: '2026-12-01T08:00:00.000Z', structure: { nom: 'Ferme' }, [VENTES]: [fiche], [STOCKS]: [] };
  const pasUnPaquet = "Ce fichier n'est pas un paquet de synchronisation KESTOR.";
  const cas: [string, string, string][] = [
    ['une sauvegarde chiffrée', sauvegardeChiffree(clair), 'Ce fichier est une sauvegarde chiffrée : utilisez « Restaurer sauvegarde » dans Paramètres.'],
    ['un objet vide', '{}', pasUnPaquet],
    ['le contenu en clair d’une sauvegarde', JSON.stringify(clair, null, 2), pasUnPaquet],
    ['tables en liste', JSON.stringify({ version_format: 1, tables: [[fiche]], tombstones: [tombe] }), pasUnPaquet],
    ['version_format sans tables', JSON.stringify({ version_format: 1, tombstones: [tombe] }), pasUnPaquet],
    ['tables sans version_format', JSON.stringify({ tables: { [VENTES]: [fiche] }, tombstones: [tombe] }), pasUnPaquet],
  ];
  for (const [nom, texte, attendu] of cas) {
    // A file that is not JSON first, so that each case's message is a new one.
    await d.importer('pas du json', 'Fichier de synchronisation invalide.', 'illisible.json');
    const avant = await vidageBase(d.page);
    await d.importer(texte, attendu, `${nom}.json`);
    await expect(d.message(), nom).toHaveAttribute('role', 'alert');
    expect(await vidageBase(d.page), nom).toEqual(avant);
    await expect(new ModaleConflits(d.page).dialogue).toHaveCount(0);
  }

  // A package written before these checks existed: the same format, read as before.
  const ancien = `{
  "version_format": 1,
  "appareil_emetteur": "appareil-0badcafe",
  "genere_le": "2026-10-01T10:00:00.000Z",
  "tables": {
    "ventes_avicoles": [
      ${JSON.stringify({ ...fiche, id: 'vente-ancienne', nom_client: 'Client d’octobre' })}
    ],
    "bandes_poulailler": [],
    "stocks_avicoles": [],
    "clients_partenaires": [],
    "caisse_avicole": []
  },
  "tombstones": []
}`;
  await d.importer(ancien, bilan(1, 0, 0, 0), 'sync-pmr-1759312800000.json');
  expect(await d.fiche(VENTES, 'vente-ancienne')).toMatchObject({ nom_client: 'Client d’octobre' });
});
