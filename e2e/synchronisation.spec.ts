// Two devices (two browser contexts, each with its own IndexedDB) exchange
// synchronisation packages through the host's file save, meet conflicts,
// settle them in the dialog and end with the same records.
import { test, expect, type Browser, type Page } from '@playwright/test';
import { mkdirSync, readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import type { EnregistrementModule } from '../client/src/records/catalogue';
import { startHarness, type Harness } from './support/harness';
import { syncBundle } from './support/wrappers';
import { ModaleConflits } from './models/conflits-sync';

interface KestorSyncApi {
  monter(): Promise<void>;
  sauver(table: string, donnees: Record<string, string | number | boolean>): Promise<EnregistrementModule>;
  supprimer(table: string, ids: string[], utilisateur?: string): Promise<number>;
  tombstones(): Promise<{ table: string; id: string; deleted_at: string; deleted_by: string }[]>;
  lire(table: string): Promise<EnregistrementModule[]>;
  journal(): Promise<string[]>;
  exporter(): Promise<string>;
  importer(texte: string): Promise<string>;
}
declare global {
  interface Window {
    KestorSync: KestorSyncApi;
  }
}

const artifacts = join(__dirname, 'artifacts');
const TABLES = ['ventes_avicoles', 'bandes_poulailler', 'stocks_avicoles', 'clients_partenaires', 'caisse_avicole'];

let harness: Harness;
test.beforeAll(async () => {
  harness = await startHarness();
  mkdirSync(artifacts, { recursive: true });
});
test.afterAll(async () => harness.stop());

/** A device: a browser context of its own (its own database) on the harness page. */
async function appareil(browser: Browser): Promise<Page> {
  const contexte = await browser.newContext({ viewport: { width: 1280, height: 800 } });
  const page = await contexte.newPage();
  await page.goto(harness.url);
  const { script, style } = await syncBundle();
  await page.evaluate(script);
  await page.addStyleTag({ content: style });
  await page.evaluate(() => window.KestorSync.monter());
  return page;
}

const dossier = () => join(harness.home, 'Documents', 'KESTOR Plumora');

/** Exports a device's package and returns the text of the file the host wrote. */
async function exporter(page: Page): Promise<string> {
  const avant = new Set(safeList());
  const message = await page.evaluate(() => window.KestorSync.exporter());
  expect(message).toMatch(/^Paquet de synchronisation exporté \(incluant \d+ suppression\(s\)\)\. Fichier enregistré dans : /);
  const nouveaux = safeList().filter((f) => !avant.has(f));
  expect(nouveaux).toHaveLength(1);
  expect(nouveaux[0]).toMatch(/^sync-pmr-\d+\.json$/);
  return readFileSync(join(dossier(), nouveaux[0] ?? ''), 'utf8');
}

function safeList(): string[] {
  try {
    return readdirSync(dossier());
  } catch {
    return [];
  }
}

function importer(page: Page, texte: string): Promise<string> {
  return page.evaluate((t) => window.KestorSync.importer(t), texte);
}

async function toutesLesTables(page: Page): Promise<Record<string, EnregistrementModule[]>> {
  const resultat: Record<string, EnregistrementModule[]> = {};
  for (const t of TABLES) resultat[t] = await page.evaluate((table) => window.KestorSync.lire(table), t);
  return resultat;
}

test('two devices edit the same records, exchange packages, settle the conflicts and end alike', async ({ browser }) => {
  const a = await appareil(browser);
  const b = await appareil(browser);
  const sauver = (p: Page, table: string, d: Record<string, string | number | boolean>) =>
    p.evaluate(([t, v]) => window.KestorSync.sauver(t, v), [table, d] as const);

  // Device A starts the data and hands it over.
  await sauver(a, 'ventes_avicoles', { id: 'vente-partagee', nom_client: 'Marché Total', quantite: 10, montant_verse: 1000 });
  await sauver(a, 'clients_partenaires', { id: 'client-partage', nom_complet: 'Awa Diallo', telephone: '+242 06 000 00 00' });
  await sauver(a, 'stocks_avicoles', { id: 'stock-a', designation: 'Maïs concassé' });
  expect(await importer(b, await exporter(a))).toBe(
    'Synchronisation : 3 ajouté(s), 0 mis à jour, 0 supprimé(s), 0 conflit(s) à arbitrer.',
  );

  // Both change the same sale three times (version 4 on each side) and the same
  // contact once (version 2); B also deletes one record and adds one.
  for (const montant of [1100, 1300, 1500]) await sauver(a, 'ventes_avicoles', { id: 'vente-partagee', montant_verse: montant });
  for (const montant of [1800, 1900, 2000]) await sauver(b, 'ventes_avicoles', { id: 'vente-partagee', montant_verse: montant });
  await sauver(a, 'clients_partenaires', { id: 'client-partage', telephone: '+242 06 111 11 11' });
  await sauver(b, 'clients_partenaires', { id: 'client-partage', telephone: '+242 06 222 22 22' });
  await b.evaluate(() => window.KestorSync.supprimer('stocks_avicoles', ['stock-a']));
  await sauver(b, 'caisse_avicole', { id: 'caisse-b', libelle_operation: 'Achat vaccins' });

  const paquetAAvant = await exporter(a);
  const paquetB = await exporter(b);

  // A takes B's package: the deletion and the new record apply, two conflicts wait.
  expect(await importer(a, paquetB)).toBe(
    'Synchronisation : 1 ajouté(s), 0 mis à jour, 1 supprimé(s), 2 conflit(s) à arbitrer.',
  );
  const modaleA = new ModaleConflits(a);
  await expect(modaleA.titre).toHaveText('Conflit de synchronisation (2 restants)');
  await expect(modaleA.badge).toHaveText('Conflit paquet local (.json)');
  await expect(modaleA.table.locator('thead th')).toHaveText(['Champ', 'Ma version locale (v4)', 'Version distante / Maître (v4)']);
  expect(await modaleA.lignesDifferentes()).toEqual(['montant_verse']);
  await expect(modaleA.table.locator('tr[data-cle="montant_verse"] td')).toHaveText(['1500', '2000']);
  await a.screenshot({ path: join(artifacts, 'conflits-sync-bureau.png') });
  await modaleA.garderLocal.click();
  await expect(modaleA.titre).toHaveText('Conflit de synchronisation (1 restant)');
  await expect(modaleA.table.locator('thead th')).toHaveText(['Champ', 'Ma version locale (v2)', 'Version distante / Maître (v2)']);
  expect(await modaleA.lignesDifferentes()).toEqual(['telephone']);
  await modaleA.prendreDistant.click();
  await modaleA.fermee();
  await expect(modaleA.message).toContainText('Conflit résolu sur client-par (version distante appliquée).');
  expect((await a.evaluate(() => window.KestorSync.journal())).slice(-3)).toEqual([
    'SYNC_TOMBSTONES sync_locale nb=1',
    'CONFLIT_RESOLU_LOCAL ventes_avicoles:vente-partagee version=5',
    'CONFLIT_RESOLU_DISTANT clients_partenaires:client-partage version=3',
  ]);

  // B takes A's older package: the same conflicts, put off with "Reporter". The
  // record B deleted comes back (a package's record is added even where a local
  // tombstone names it, and that tombstone goes)...
  expect(await importer(b, paquetAAvant)).toBe(
    'Synchronisation : 1 ajouté(s), 0 mis à jour, 0 supprimé(s), 2 conflit(s) à arbitrer.',
  );
  const modaleB = new ModaleConflits(b);
  await expect(modaleB.titre).toHaveText('Conflit de synchronisation (2 restants)');
  const bAvant = await toutesLesTables(b);
  await modaleB.reporter.click();
  await modaleB.fermee();
  expect(await toutesLesTables(b)).toEqual(bAvant);
  expect(await b.evaluate(() => window.KestorSync.tombstones())).toEqual([]);

  // ...until A's package after the resolution, which carries B's deletion back
  // and replaces the conflicting records without any conflict.
  expect(await importer(b, await exporter(a))).toBe(
    'Synchronisation : 0 ajouté(s), 2 mis à jour, 1 supprimé(s), 0 conflit(s) à arbitrer.',
  );
  await expect(modaleB.dialogue).toHaveCount(0);

  const tablesA = await toutesLesTables(a);
  expect(await toutesLesTables(b)).toEqual(tablesA);
  expect(tablesA.ventes_avicoles?.[0]).toMatchObject({ id: 'vente-partagee', montant_verse: 1500, version_enregistrement: 5 });
  expect(tablesA.clients_partenaires?.[0]).toMatchObject({ telephone: '+242 06 222 22 22', version_enregistrement: 3 });
  expect(tablesA.stocks_avicoles).toEqual([]);
  expect(tablesA.caisse_avicole?.map((e) => e.id)).toEqual(['caisse-b']);
});

test('conflict dialog on a phone, in both themes', async ({ browser }) => {
  const a = await appareil(browser);
  const b = await appareil(browser);
  await a.evaluate(() => window.KestorSync.sauver('ventes_avicoles', { id: 'v', nom_client: 'Marché', montant_verse: 10, observations: 'Livraison le matin, paiement à la réception' }));
  await importer(b, await exporter(a));
  await a.evaluate(() => window.KestorSync.sauver('ventes_avicoles', { id: 'v', montant_verse: 20 }));
  await b.evaluate(() => window.KestorSync.sauver('ventes_avicoles', { id: 'v', montant_verse: 30 }));
  await importer(a, await exporter(b));
  const modale = new ModaleConflits(a);
  await a.setViewportSize({ width: 360, height: 740 });
  for (const theme of ['clair', 'sombre']) {
    await a.evaluate((t) => document.documentElement.setAttribute('data-theme', t), theme);
    await expect(modale.titre).toHaveText('Conflit de synchronisation (1 restant)');
    // Nothing runs off the side of a phone.
    expect(await a.evaluate(() => document.documentElement.scrollWidth)).toBeLessThanOrEqual(360);
    await a.screenshot({ path: join(artifacts, `conflits-sync-telephone-${theme}.png`) });
  }
});
