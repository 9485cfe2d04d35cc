import { test, expect, type Page } from '@playwright/test';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { moduleParId, type DefinitionModule } from '../client/src/records/catalogue';
import { LARGEUR_TELEPHONE_MAX } from '../client/src/shell/disposition';
import { startHarness, type Harness } from './support/harness';
import { vidageBase } from './support/idb';
import { PageAcces } from './models/acces';
import { ApercuImport } from './models/apercu-import';
import { PageCadre } from './models/cadre';
import { EcranModule } from './models/ecran-module';
import { PageJournal } from './models/journal';
import { PageTableauDeBord } from './models/tableau-de-bord';

// A CSV import is previewed before anything is written, the likely
// duplicates can be left out, and the import can be taken back.

const artifacts = join(__dirname, 'artifacts');

let harness: Harness;
test.beforeAll(async () => {
  harness = await startHarness();
  mkdirSync(artifacts, { recursive: true });
});
test.afterAll(async () => harness.stop());

function module(id: string): DefinitionModule {
  const m = moduleParId(id);
  if (!m) throw new Error(id);
  return m;
}

const m1 = module('module1');
const option = (cle: string) => m1.champs.find((c) => c.cle === cle)?.options?.[0] ?? '';

/**
 * Five sales: one whose code is an example's (line 2), one with an ISO date
 * and a quantity "abc" (line 4), one without its client (line 5), and one
 * that repeats the code of line 3 (line 6).
 */
function fichierVentes(): { name: string; mimeType: string; buffer: Buffer } {
  const entete = ['N° bon livraison', 'Date vente', 'Date enlèvement', 'Client / Marché', 'Produit vendu', 'Unité facturée'];
  const suite = ['Quantité vendue', 'Prix unitaire', 'Montant reçu', 'Paiement', 'État livraison'];
  const fixes = [option('categorie_vente'), option('conditionnement')];
  const fin = (q: string, prix: string, recu: string) => [q, prix, recu, option('mode_paiement'), option('statut')];
  const lignes = [
    [...entete, ...suite],
    ['PMR-VT-001', '28/11/2026', '28/11/2026', 'Maman Albertine', ...fixes, ...fin('60', '4200', '252000')],
    ['PMR-CSV-01', '20/11/2026', '20/11/2026', 'Awa Diallo', ...fixes, ...fin('30', '4000', '120000')],
    ['PMR-CSV-02', '2026-11-21', '21/11/2026', 'Boutique Ndiaye', ...fixes, ...fin('abc', '4100', '0')],
    ['PMR-CSV-03', '22/11/2026', '22/11/2026', '', ...fixes, ...fin('10', '4000', '40000')],
    ['pmr-csv-01', '23/11/2026', '23/11/2026', 'Awa Diallo', ...fixes, ...fin('5', '4000', '20000')],
  ];
  const texte = '\ufeff' + lignes.map((l) => l.join(';')).join('\r\n');
  return { name: 'ventes-marche.csv', mimeType: 'text/csv', buffer: Buffer.from(texte, 'utf8') };
}

// The characters Windows-1252 puts at bytes 0x80-0x9F that the file below uses; the rest is Latin-1.
const OCTETS_1252: Readonly<Record<string, number>> = { '€': 0x80, Œ: 0x8c, '’': 0x92, '–': 0x96, '—': 0x97, œ: 0x9c };

/** Text as a French spreadsheet saves "CSV (séparateur : point-virgule)": Windows-1252, one byte a character. */
function windows1252(texte: string): Buffer {
  return Buffer.from(
    [...texte].map((c) => {
      const code = c.codePointAt(0) ?? 0;
      if (code < 0x80 || (code >= 0xa0 && code <= 0xff)) return code;
      const octet = OCTETS_1252[c];
      if (octet === undefined) throw new Error(`${c} : pas dans la table du test`);
      return octet;
    }),
  );
}

/**
 * Sales as a spreadsheet wrote them, in Windows-1252: a short French date,
 * a day number and an ISO date with its time (line 2); a US date, which
 * shows that this sale-date column writes the month first (line 3); a date
 * that is then ambiguous (line 4) and one that does not exist (line 5); a
 * line without a code (line 6).
 */
function fichierTableur(): { name: string; mimeType: string; buffer: Buffer } {
  const fixes = [option('categorie_vente'), option('conditionnement')];
  const lignes = [
    'N° bon livraison;Date vente;Date enlèvement;Client / Marché;Produit vendu;Unité facturée;Quantité vendue;Prix unitaire;Montant reçu;Paiement;État livraison',
    ['XL-01', '14/12/26', '46370', 'Boulangerie L’Œuf d’Or — Étal n° 3'],
    ['XL-02', '12/14/26', '2026-12-14 00:00:00', 'Rôtisserie Chez Célestine'],
    ['XL-03', '05/06/26', '05/06/2026', 'Maquis Le Baobab'],
    ['XL-04', '31/02/2026', '01/03/2026', 'Hôtel de la Poste'],
    ['', '46371', '15/12/2026', 'Marché Total — Mère Aïcha'],
  ].map((l) => (typeof l === 'string' ? l : [...l, ...fixes, '10', '4 200', '42 000', 'Espèces', option('statut')].join(';')));
  return { name: 'ventes-tableur.csv', mimeType: 'text/csv', buffer: windows1252(lignes.join('\r\n')) };
}

/** A new owner with the fifteen example records, on module 1 at the given size. */
async function demarrer(page: Page, largeur: number, hauteur: number): Promise<{ cadre: PageCadre; ecran: EcranModule }> {
  await page.setViewportSize({ width: largeur, height: hauteur });
  await page.goto(harness.url);
  await new PageAcces(page).creerProprietaire();
  const accueil = new PageTableauDeBord(page);
  await accueil.chargerExemples.click();
  await expect(accueil.total).toHaveText('15');
  const cadre = new PageCadre(page);
  await cadre.parLaBarreLaterale('nav-module1');
  const ecran = new EcranModule(page, 'module1');
  await ecran.attendreChargement();
  return { cadre, ecran };
}

/** Chooses the file; on a phone the import control sits in the tools drawer. */
async function choisirFichier(ecran: EcranModule, cadre: PageCadre, fichier = fichierVentes()): Promise<void> {
  // The layout class follows a resize on the page's resize event: read it once it has (no coarse pointer here).
  const telephone = (ecran.page.viewportSize()?.width ?? 1280) <= LARGEUR_TELEPHONE_MAX;
  await expect.poll(() => cadre.telephone()).toBe(telephone);
  if (telephone) await ecran.outils.click();
  await ecran.importCsv.setInputFiles(fichier);
}

test('bureau (1280) : aperçu des problèmes et des doublons, import sans les doublons, puis annulation journalisée', async ({ page }) => {
  const { cadre, ecran } = await demarrer(page, 1280, 800);
  await expect(ecran.compte).toHaveText('3 éléments (exemples)');
  const apercu = new ApercuImport(page);
  const avant = await vidageBase(page);

  await choisirFichier(ecran, cadre);
  await expect(apercu.dialogue).toBeVisible();
  await expect(apercu.lignes).toHaveText('5 ligne(s) à importer');
  await expect(apercu.problemes).toHaveText('2 ligne(s) avec des problèmes');
  await expect(apercu.doublons).toHaveText('2 doublon(s) probable(s)');
  expect(await apercu.rangees(apercu.tableProblemes)).toEqual([
    ['4', 'Quantité vendue', '« abc » n’est pas un nombre : 0 sera enregistré.'],
    ['5', 'Client / Marché', 'Champ obligatoire vide.'],
  ]);
  expect(await apercu.rangees(apercu.tableDoublons)).toEqual([
    ['2', 'PMR-VT-001', 'Existe déjà dans le module'],
    ['6', 'pmr-csv-01', 'Répète la ligne 3'],
  ]);
  // Nothing is written while the user looks.
  expect(await vidageBase(page)).toEqual(avant);

  await apercu.sansDoublons.click();
  await expect(apercu.dialogue).toBeHidden();
  await expect(ecran.message).toContainText('3 ligne(s) importée(s) depuis le fichier CSV. 2 doublon(s) écarté(s).');
  await expect(ecran.compte).toHaveText('6 éléments');
  await ecran.rechercher('PMR-CSV');
  await expect(ecran.lignes()).toHaveCount(3);
  // The ISO date is stored in the module's own form.
  await expect(ecran.ligne('PMR-CSV-02')).toContainText('21/11/2026');
  await ecran.rechercher('');

  await expect(apercu.barreDernier).toContainText('Dernier import : 3 enregistrement(s) créé(s).');
  await page.screenshot({ path: join(artifacts, 'import-annulable-1280-clair.png') });
  await apercu.annulerDernier.click();
  await apercu.confirmerAnnulation.click();
  await expect(ecran.message).toContainText('3 enregistrement(s) du dernier import supprimé(s).');
  await expect(ecran.compte).toHaveText('3 éléments (exemples)');
  await expect(apercu.barreDernier).toHaveCount(0);

  // Three creations, then one deletion of exactly those three, and the chain still verifies.
  const base = await vidageBase(page);
  const entrees = (base.journal as { horodatage: string; action: string; cible: string; details: string }[])
    .sort((a, b) => a.horodatage.localeCompare(b.horodatage))
    .slice(-4);
  const crees = entrees.slice(0, 3).map((e) => e.cible.replace('ventes_avicoles:', ''));
  expect(entrees.map((e) => e.action)).toEqual(['CREATION', 'CREATION', 'CREATION', 'SUPPRESSION_GROUPEE']);
  expect([entrees[3]?.cible, entrees[3]?.details]).toEqual(['ventes_avicoles', 'nb=3']);
  const tombstones = (base.meta as { cle: string; valeur: unknown }[]).find((m) => m.cle === 'tombstones_sync')?.valeur as { id: string }[];
  expect(tombstones.map((t) => t.id).sort()).toEqual(crees.sort());
  await cadre.parLaBarreLaterale('nav-journal');
  const journal = new PageJournal(page);
  await expect(journal.lignes.first()).toContainText('SUPPRESSION_GROUPEE');
  await journal.verifier.click();
  await expect(journal.resultat).toContainText('Chaîne SHA-256 intacte');
});

test('aperçu lisible à 1280, 800 et 360 px, thèmes clair et sombre', async ({ page }) => {
  const { cadre, ecran } = await demarrer(page, 1280, 800);
  const apercu = new ApercuImport(page);
  for (const theme of ['clair', 'sombre'] as const) {
    // The theme button is in the header from the tablet width up.
    await page.setViewportSize({ width: 1280, height: 800 });
    if ((await page.locator('html').getAttribute('data-theme')) !== theme) await cadre.boutonTheme.click();
    await expect(page.locator('html')).toHaveAttribute('data-theme', theme);
    for (const [largeur, hauteur] of [
      [1280, 800],
      [800, 1000],
      [360, 740],
    ] as const) {
      await page.setViewportSize({ width: largeur, height: hauteur });
      await choisirFichier(ecran, cadre);
      await expect(apercu.dialogue).toBeVisible();
      // The dialog fits the window and its choice is in sight without scrolling.
      const boite = await apercu.dialogue.boundingBox();
      expect(boite !== null && boite.x >= 0 && boite.x + boite.width <= largeur).toBe(true);
      await expect(apercu.tout).toBeInViewport();
      await expect(apercu.sansDoublons).toBeInViewport();
      expect(await page.evaluate(() => document.documentElement.scrollWidth <= window.innerWidth)).toBe(true);
      await page.screenshot({ path: join(artifacts, `import-apercu-${largeur}-${theme}.png`) });
      await apercu.annuler.click();
      await expect(apercu.dialogue).toBeHidden();
    }
  }
  // Cancelled every time: nothing was written.
  await expect(ecran.compte).toHaveText('3 éléments (exemples)');
});

test('fichier d’un tableur français : Windows-1252 et dates de tableur lues, dates douteuses montrées et non importées', async ({ page }) => {
  const { cadre, ecran } = await demarrer(page, 1280, 800);
  const apercu = new ApercuImport(page);
  for (const [largeur, hauteur] of [
    [1280, 800],
    [360, 740],
  ] as const) {
    await page.setViewportSize({ width: largeur, height: hauteur });
    await choisirFichier(ecran, cadre, fichierTableur());
    await expect(apercu.dialogue).toBeVisible();
    await expect(apercu.lignes).toHaveText('5 ligne(s) à importer');
    await expect(apercu.problemes).toHaveText('2 ligne(s) avec des problèmes');
    await expect(apercu.datesIllisibles).toHaveText('2 ligne(s) aux dates illisibles : non importée(s)');
    await expect(apercu.encodage).toBeVisible();
    await expect(apercu.conseil).toContainText('«\u00a0CSV UTF-8');
    // Every header was recognised: none ignored, none missing.
    await expect(apercu.dialogue.getByTestId('apercu-import-ignorees')).toHaveCount(0);
    await expect(apercu.manquantes).toHaveCount(0);
    expect(await apercu.rangees(apercu.tableProblemes)).toEqual([
      ['4', 'Date vente', '« 05/06/26 » : jour et mois ambigus (d’autres dates de la colonne sont écrites mois/jour). Écrivez-la JJ/MM/AAAA.'],
      ['5', 'Date vente', "La date 31/02/2026 n'existe pas dans le calendrier."],
    ]);
    await expect(apercu.tout).toHaveText('Importer les lignes lisibles (3)');
    await expect(apercu.tout).toBeInViewport();
    await page.screenshot({ path: join(artifacts, `import-apercu-tableur-${largeur}.png`) });
    if (largeur === 1280) {
      await apercu.annuler.click();
      await expect(apercu.dialogue).toBeHidden();
    }
  }

  await apercu.tout.click();
  await expect(ecran.message).toContainText(
    '3 ligne(s) importée(s) depuis le fichier CSV. 2 ligne(s) aux dates illisibles non importée(s).',
  );
  const ventes = ((await vidageBase(page)).ventes_avicoles as Record<string, unknown>[]).filter((v) => v.est_exemple !== true);
  const parClient = Object.fromEntries(ventes.map((v) => [String(v.nom_client), v]));
  expect(Object.keys(parClient).sort()).toEqual([
    'Boulangerie L’Œuf d’Or — Étal n° 3',
    'Marché Total — Mère Aïcha',
    'Rôtisserie Chez Célestine',
  ]);
  expect(parClient['Boulangerie L’Œuf d’Or — Étal n° 3']).toMatchObject({
    numero_bon: 'XL-01',
    date_vente: '14/12/2026',
    date_livraison: '14/12/2026',
    mode_paiement: 'Espèces',
    prix_unitaire: 4200,
    montant_total: 42000,
  });
  expect(parClient['Rôtisserie Chez Célestine']).toMatchObject({ date_vente: '14/12/2026', date_livraison: '14/12/2026' });
  const sansCode = parClient['Marché Total — Mère Aïcha'];
  expect(sansCode).toMatchObject({ date_vente: '15/12/2026', date_livraison: '15/12/2026' });
  // The line without a code got one of the module's own form, used by no other record.
  expect(String(sansCode?.numero_bon)).toMatch(/^PMR-VT-\d{4}$/);
  const tous = ((await vidageBase(page)).ventes_avicoles as Record<string, unknown>[]).map((v) => String(v.numero_bon).toLowerCase());
  expect(new Set(tous).size).toBe(tous.length);
});
