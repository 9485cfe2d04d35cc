import { test, expect, type Page } from '@playwright/test';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { avecCalcules, moduleParId, type DefinitionModule, type EnregistrementModule } from '../client/src/records/catalogue';
import { startHarness, type Harness } from './support/harness';
import { moduleScreenBundle } from './support/wrappers';
import { EcranModule } from './models/ecran-module';
import { FormulaireEnregistrement } from './models/formulaire';
import { FicheEnregistrement } from './models/fiche';
import { DialogueProtectionSaisie, DialogueSuppression, FeuilleActions } from './models/dialogues';

interface Montage {
  module: string;
  role?: string;
  modeFormation?: boolean;
}
interface KestorModuleApi {
  monter(m: Montage): Promise<void>;
  chargerLesExemples(): Promise<number>;
  sauver(table: string, donnees: Record<string, string | number | boolean>): Promise<EnregistrementModule>;
  lire(table: string): Promise<EnregistrementModule[]>;
  journal(): Promise<{ action: string; cible: string; details: string }[]>;
  retour(): boolean;
  evenements: unknown[][];
}
declare global {
  interface Window {
    KestorModule: KestorModuleApi;
  }
}

const artifacts = join(__dirname, 'artifacts');
const NBSP = '\u00a0';

function module(id: string): DefinitionModule {
  const m = moduleParId(id);
  if (!m) throw new Error(id);
  return m;
}

function aujourdhui(): string {
  const d = new Date();
  return `${String(d.getDate()).padStart(2, '0')}/${String(d.getMonth() + 1).padStart(2, '0')}/${d.getFullYear()}`;
}

interface Preparation {
  exemples?: boolean;
  enregistrements?: { table: string; donnees: Record<string, string | number | boolean> }[];
}

/** Loads the harness page, adds the screen's bundle and stylesheet, seeds the database and mounts the screen. */
async function ouvrir(page: Page, harness: Harness, montage: Montage, preparation: Preparation = {}): Promise<EcranModule> {
  await page.goto(harness.url);
  const { script, style } = await moduleScreenBundle();
  await page.evaluate(script);
  await page.addStyleTag({ content: style });
  if (preparation.exemples === true) await page.evaluate(() => window.KestorModule.chargerLesExemples());
  for (const { table, donnees } of preparation.enregistrements ?? []) {
    await page.evaluate(([t, d]) => window.KestorModule.sauver(t, d), [table, donnees] as const);
  }
  await page.evaluate((m) => window.KestorModule.monter(m), montage);
  const ecran = new EcranModule(page, montage.module);
  await ecran.attendreChargement();
  return ecran;
}

const lire = (page: Page, table: string) => page.evaluate((t) => window.KestorModule.lire(t), table);

test.describe('écran module au bureau', () => {
  let harness: Harness;
  test.beforeAll(async () => {
    harness = await startHarness();
    mkdirSync(artifacts, { recursive: true });
  });
  test.afterAll(async () => harness.stop());
  test.beforeEach(async ({ page }) => {
    await page.setViewportSize({ width: 1280, height: 800 });
  });

  test('recherche sans accents, par identifiant, et filtre qui ne trouve rien', async ({ page }) => {
    const ecran = await ouvrir(page, harness, { module: 'module3' }, {
      exemples: true,
      enregistrements: [{ table: 'stocks_avicoles', donnees: { code_intrant: 'PRV-9', designation: 'Maïs Élevé qualité', statut: 'Disponible' } }],
    });
    await expect(ecran.lignes()).toHaveCount(4);
    await ecran.rechercher('eleve');
    await expect(ecran.lignes()).toHaveCount(1);
    await expect(ecran.lignes().first()).toContainText('Maïs Élevé qualité');

    const [stocke] = (await lire(page, 'stocks_avicoles')).filter((e) => e.code_intrant === 'PRV-9');
    await ecran.rechercher(stocke!.id);
    await expect(ecran.lignes()).toHaveCount(1);

    await ecran.filtre.selectOption('Rupture');
    await ecran.rechercher('introuvable');
    await expect(page.getByText('Aucun résultat ne correspond à votre recherche ou à vos filtres.')).toBeVisible();
    await page.getByRole('button', { name: 'Effacer les filtres' }).click();
    await expect(ecran.lignes()).toHaveCount(4);
    await expect(ecran.recherche).toHaveValue('');
    await expect(ecran.filtre).toHaveValue('TOUS');
  });

  test('indicateurs : les exemples ne comptent plus dès qu’un vrai enregistrement existe', async ({ page }) => {
    const ecran = await ouvrir(page, harness, { module: 'module1' }, {
      exemples: true,
      enregistrements: [
        {
          table: 'ventes_avicoles',
          donnees: { numero_bon: 'PMR-VT-REEL', nom_client: 'Client réel', quantite: 2, prix_unitaire: 1000, montant_total: 2000, montant_verse: 500, reste_a_payer: 1500, statut: 'Livré / Solde dû', est_exemple: false },
        },
      ],
    });
    await expect(ecran.compte).toHaveText('4 éléments');
    await expect(ecran.indicateur(0)).toHaveText(`Chiffre d'affaires avicole2${NBSP}000 FCFA`);
    await expect(ecran.indicateur(3)).toHaveText('Total bons de vente1');

    await ecran.cocher('PMR-VT-REEL');
    await page.getByTestId('btn-supprimer-selection').click();
    const dialogue = new DialogueSuppression(page);
    await expect(dialogue.dialogue).toContainText('Voulez-vous supprimer définitivement 1 élément(s) sélectionné(s) ?');
    await dialogue.confirmer.click();
    await expect(ecran.message).toContainText('1 élément(s) supprimé(s) définitivement.');
    await expect(ecran.compte).toHaveText('3 éléments (exemples)');
    await expect(ecran.indicateur(0)).toHaveText(`Chiffre d'affaires avicole541${NBSP}500 FCFA`);
    await expect(ecran.indicateur(3)).toHaveText('Total bons de vente3');
    expect((await page.evaluate(() => window.KestorModule.journal())).map((e) => e.action)).toContain('SUPPRESSION_GROUPEE');
  });

  test('tri par date de la caisse et marge affichée en nombre simple', async ({ page }) => {
    const ecran = await ouvrir(page, harness, { module: 'module5' }, {
      enregistrements: [
        { table: 'caisse_avicole', donnees: { numero_piece: 'CAI-B', date_operation: '02/01/2026', montant_entree: 1000, montant_sortie: 0 } },
        { table: 'caisse_avicole', donnees: { numero_piece: 'CAI-A', date_operation: '31/12/2025', montant_entree: 500, montant_sortie: 0 } },
        { table: 'caisse_avicole', donnees: { numero_piece: 'CAI-C', date_operation: '15/01/2025', montant_entree: 0, montant_sortie: 10 } },
      ],
    });
    // The default sort is the date, newest first.
    await expect(ecran.enTete('date_operation')).toHaveText('Date opération [Z-A]');
    expect(await ecran.colonne(2)).toEqual(['02/01/2026', '31/12/2025', '15/01/2025']);
    await ecran.enTete('date_operation').click();
    await expect(ecran.enTete('date_operation')).toHaveText('Date opération [A-Z]');
    expect(await ecran.colonne(2)).toEqual(['15/01/2025', '31/12/2025', '02/01/2026']);
    await ecran.enTete('montant_entree').click();
    expect(await ecran.colonne(1)).toEqual(['CAI-C', 'CAI-A', 'CAI-B']);

    const bandes = await ouvrir(page, harness, { module: 'module2' }, { exemples: true });
    await expect(bandes.ligne('BND-PMR-001').locator('td').nth(6)).toHaveText('1350');
    await expect(bandes.ligne('BND-PMR-001').locator('td').nth(5)).toHaveText(`4${NBSP}200 FCFA`);
  });

  test('un lecteur ne voit aucune commande d’écriture', async ({ page }) => {
    const ecran = await ouvrir(page, harness, { module: 'module1', role: 'lecteur' }, { exemples: true });
    await expect(ecran.compte).toHaveText('3 éléments (exemples) · Lecture seule');
    await expect(ecran.ajouter).toHaveCount(0);
    await expect(ecran.importCsv).toHaveCount(0);
    await expect(page.getByTestId('modifier-ligne-module1')).toHaveCount(0);
    await ecran.cocher('PMR-VT-002');
    await expect(page.getByTestId('barre-selection-module1')).toBeVisible();
    await expect(page.getByTestId('btn-supprimer-selection')).toHaveCount(0);
    await ecran.ouvrir('PMR-VT-002');
    const fiche = new FicheEnregistrement(page, 'module1');
    await expect(fiche.titre).toHaveText('Fiche Vente avicole — PMR-VT-002');
    await expect(fiche.supprimer).toHaveCount(0);
    await expect(fiche.modifier).toHaveCount(0);

    // Sharing is reading: the summary goes through the host's opener (a stand-in in tests).
    await fiche.whatsapp.click();
    await expect(ecran.message).toContainText('WhatsApp ouvert avec le récapitulatif de la fiche.');
    await expect.poll(() => (existsSync(harness.openedLog) ? readFileSync(harness.openedLog, 'utf8') : '')).toContain('https://wa.me/');
    const url = readFileSync(harness.openedLog, 'utf8').trim().split('\n').at(-1) ?? '';
    const texte = decodeURIComponent(url.slice(url.indexOf('?text=') + 6));
    expect(texte.split('\n').slice(0, 2)).toEqual(['*Ferme Avicole du Pool — Vente avicole*', '- N° bon livraison : PMR-VT-002']);
    expect(texte).toContain(`- Solde à payer : 41${NBSP}500 FCFA`);
  });

  test('« + » remplit le code et la date du jour ; le brouillon survit à « Abandonner » et au rechargement', async ({ page }) => {
    const ecran = await ouvrir(page, harness, { module: 'module1' });
    await page.getByRole('button', { name: 'Créer le premier élément' }).click();
    const form = new FormulaireEnregistrement(page, 'module1');
    await expect(form.champ('numero_bon')).toHaveValue(/^PMR-VT-\d{4}$/);
    await expect(form.champ('date_vente')).toHaveValue(aujourdhui());
    await expect(form.champ('date_livraison')).toHaveValue(aujourdhui());
    await expect(form.champ('mode_paiement')).toHaveValue('Espèces');
    await expect(form.champ('nom_client')).toHaveValue('');
    await expect(form.champ('montant_total')).toHaveValue('0 FCFA');
    const code = await form.champ('numero_bon').inputValue();

    await form.remplir({ nom_client: 'Maman Awa — Marché Total', quantite: '12' });
    await form.annuler.click();
    const protection = new DialogueProtectionSaisie(page);
    await protection.abandonner.click();
    await expect(page.getByText(/^Aucun élément enregistré/)).toBeVisible();
    await ecran.ajouter.click();
    await expect(form.champ('nom_client')).toHaveValue('Maman Awa — Marché Total');

    await page.reload();
    await ouvrir(page, harness, { module: 'module1' });
    await page.getByRole('button', { name: 'Créer le premier élément' }).click();
    await expect(form.champ('nom_client')).toHaveValue('Maman Awa — Marché Total');
    await expect(form.champ('quantite')).toHaveValue('12');
    await expect(form.champ('numero_bon')).toHaveValue(code);
    expect(await lire(page, 'ventes_avicoles')).toEqual([]);
  });

  test('validation : quantité négative et 31/04/2026, rien n’est écrit', async ({ page }) => {
    const ecran = await ouvrir(page, harness, { module: 'module1' }, { exemples: true });
    await ecran.ajouter.click();
    const form = new FormulaireEnregistrement(page, 'module1');
    await form.remplir({ nom_client: 'Rôtisserie Le Flambeau', quantite: '-5', prix_unitaire: '4200', montant_verse: '0' });
    await form.champ('date_vente').fill('31/04/2026');
    await form.enregistrer.click();
    await expect(form.erreur('quantite')).toHaveText('Le champ « Quantité vendue » ne peut pas être négatif.');
    await expect(form.erreurDate('date_vente')).toHaveText("La date 31/04/2026 n'existe pas dans le calendrier.");
    await page.screenshot({ path: join(artifacts, 'module-formulaire-erreurs-bureau.png'), fullPage: true });
    expect(await lire(page, 'ventes_avicoles')).toHaveLength(3);

    await form.champ('quantite').fill('5');
    await form.champ('date_vente').fill('30/04/2026');
    await form.enregistrer.click();
    await expect(ecran.message).toContainText('Enregistrement créé avec succès.');
    await expect(ecran.ligne('Rôtisserie Le Flambeau')).toContainText(`21${NBSP}000 FCFA`);
  });

  test('modifier un exemple en fait un enregistrement ordinaire, version 2', async ({ page }) => {
    const ecran = await ouvrir(page, harness, { module: 'module1' }, { exemples: true });
    await ecran.modifier('PMR-VT-002');
    const form = new FormulaireEnregistrement(page, 'module1');
    await expect(form.enregistrer).toHaveText('Mettre à jour');
    // Tab selects the grouped amount; typing replaces it rather than adding to it.
    await form.champ('quantite').focus();
    await page.keyboard.press('Tab');
    await page.keyboard.type('2700');
    await expect(form.champ('prix_unitaire')).toHaveValue('2700');
    await form.remplir({ montant_verse: '121500' });
    await expect(form.champ('prix_unitaire')).toHaveValue(`2${'\u202f'}700`);
    await expect(form.champ('reste_a_payer')).toHaveValue('0 FCFA');
    await form.enregistrer.click();
    await expect(ecran.message).toContainText('Modifications enregistrées.');
    await expect(ecran.ligne('PMR-VT-002').locator('.kestor-ws-badge-exemple')).toHaveCount(0);
    const stocke = (await lire(page, 'ventes_avicoles')).find((e) => e.numero_bon === 'PMR-VT-002');
    expect(stocke).toMatchObject({ est_exemple: false, version_enregistrement: 2, montant_verse: 121500, reste_a_payer: 0 });
    await ecran.ouvrir('PMR-VT-002');
    await expect(page.getByText('Version 2')).toBeVisible();
  });

  test('modifications non enregistrées : le Retour du cadre et la barre de contexte demandent', async ({ page }) => {
    const ecran = await ouvrir(page, harness, { module: 'module1' }, { exemples: true });
    const retour = () => page.evaluate(() => window.KestorModule.retour());
    expect(await retour()).toBe(false);

    await ecran.modifier('PMR-VT-003');
    const form = new FormulaireEnregistrement(page, 'module1');
    const protection = new DialogueProtectionSaisie(page);
    // Not yet changed: Back leaves the form at once.
    expect(await retour()).toBe(true);
    await expect(ecran.liste).toBeVisible();

    await ecran.modifier('PMR-VT-003');
    await form.remplir({ nom_client: 'Rôtisserie Le Flambeau (Poto-Poto) — compte pro' });
    expect(await retour()).toBe(true);
    await expect(protection.dialogue).toBeVisible();
    // Back again closes the question and keeps the form.
    expect(await retour()).toBe(true);
    await expect(protection.dialogue).toBeHidden();
    await expect(form.champ('nom_client')).toHaveValue('Rôtisserie Le Flambeau (Poto-Poto) — compte pro');

    await form.retour.click();
    await protection.continuer.click();
    await expect(form.formulaire).toBeVisible();
    await form.fermer.click();
    await protection.enregistrer.click();
    await expect(ecran.message).toContainText('Modifications enregistrées.');
    await expect(ecran.ligne('compte pro')).toHaveCount(1);
    // Views are reported after the screen has painted: wait for the last one. The
    // data-changed notice may come after it, so only the views' order matters.
    const vues = () => page.evaluate(() => window.KestorModule.evenements.filter((e: unknown[]) => e[0] === 'vue'));
    await expect.poll(async () => (await vues()).at(-1)).toEqual(['vue', 'liste', "Ventes poulets de chair, alvéoles d'œufs et règlements marchés"]);
    const evenements = await page.evaluate(() => window.KestorModule.evenements);
    expect(evenements).toContainEqual(['modifie', true]);
    expect(evenements).toContainEqual(['vue', 'formulaire', 'Modifier — Vente avicole']);
    // Saving an edit never shows the form as a new record on its way back to the list.
    expect(evenements).not.toContainEqual(['vue', 'formulaire', 'Nouveau — Vente avicole']);
  });

  test('CSV : export des exemples relu par le module csv de Python, puis réimport en trois nouveaux enregistrements', async ({ page }) => {
    const ecran = await ouvrir(page, harness, { module: 'module1' }, { exemples: true });
    await ecran.exportCsv.click();
    const nom = `module1-${aujourdhui().replace(/\//g, '-')}.csv`;
    const chemin = join(harness.home, 'Documents', 'KESTOR Plumora', nom);
    await expect(ecran.message).toContainText(`3 ligne(s) CSV exportée(s). Fichier enregistré dans : ${chemin}`);
    expect(existsSync(chemin)).toBe(true);

    const lecteur = [
      'import csv, json, sys',
      "with open(sys.argv[1], newline='', encoding='utf-8') as f:",
      '    brut = f.read()',
      "assert brut.startswith('\\ufeff')",
      "print(json.dumps(list(csv.reader(brut[1:].splitlines(keepends=True), delimiter=';'))))",
    ].join('\n');
    const lignes = JSON.parse(execFileSync('python3', ['-c', lecteur, chemin], { encoding: 'utf8' })) as string[][];
    const m1 = module('module1');
    const attendues = [
      m1.champs.map((c) => c.libelle),
      ...m1.exemples.map((e) => {
        const complet = avecCalcules(m1, e);
        return m1.champs.map((c) => String(complet[c.cle] ?? ''));
      }),
    ];
    expect(lignes).toEqual(attendues);

    await ecran.importCsv.setInputFiles(chemin);
    // The preview names the three codes as already in the module; importing all of them is still allowed.
    await expect(page.getByTestId('apercu-import-doublons')).toHaveText('3 doublon(s) probable(s)');
    await page.getByTestId('btn-importer-tout').click();
    await expect(ecran.message).toContainText('3 ligne(s) importée(s) depuis le fichier CSV.');
    await expect(ecran.compte).toHaveText('6 éléments');
    const stockes = await lire(page, 'ventes_avicoles');
    const importes = stockes.filter((e) => !e.est_exemple);
    expect(importes.map((e) => e.numero_bon).sort()).toEqual(['PMR-VT-001', 'PMR-VT-002', 'PMR-VT-003']);
    for (const e of importes) {
      const source = stockes.find((x) => x.est_exemple && x.numero_bon === e.numero_bon);
      expect(e.id).not.toBe(source?.id);
      expect(e.version_enregistrement).toBe(1);
      for (const c of m1.champs) expect(e[c.cle]).toEqual(source?.[c.cle]);
    }
    const creations = (await page.evaluate(() => window.KestorModule.journal())).filter((e) => e.action === 'CREATION');
    expect(creations).toHaveLength(3);
  });

  test('liste longue : sélection de tout, totaux et clavier avec le rendu fenêtré', async ({ page }) => {
    await page.goto(harness.url);
    const { script, style } = await moduleScreenBundle();
    await page.evaluate(script);
    await page.addStyleTag({ content: style });
    await page.evaluate(async () => {
      for (let i = 0; i < 400; i += 1) {
        await window.KestorModule.sauver('caisse_avicole', {
          numero_piece: `CAI-${String(i).padStart(4, '0')}`,
          date_operation: '02/01/2026',
          libelle_operation: `Opération ${i}`,
          montant_entree: 100,
          montant_sortie: 0,
          statut: 'Validé',
        });
      }
      await window.KestorModule.monter({ module: 'module5' });
    });
    const ecran = new EcranModule(page, 'module5');
    await ecran.attendreChargement();
    await ecran.enTete('numero_piece').click();
    // Only the rows near the viewport are in the DOM.
    expect(await ecran.lignes().count()).toBeLessThan(80);
    await page.getByTestId('cocher-tout').check();
    await expect(page.getByTestId('btn-supprimer-selection')).toHaveText('Supprimer (400)');
    await expect(ecran.indicateur(0)).toHaveText(`Total recettes avicoles40${NBSP}000 FCFA`);

    // Tab walks the rows past the first rendered window without losing focus.
    await ecran.ligne('CAI-0000').getByRole('checkbox').focus();
    // Three stops per row: check box, "Ouvrir", edit.
    for (let i = 0; i < 40 * 3; i += 1) await page.keyboard.press('Tab');
    const focalise = await page.evaluate(() => document.activeElement?.closest('tr')?.textContent ?? '');
    expect(focalise).toContain('CAI-0040');
    await page.evaluate(() => {
      window.scrollTo(0, document.documentElement.scrollHeight);
    });
    await expect(ecran.ligne('CAI-0399')).toBeVisible();

    // Back from a record, the list is where it was left.
    await page.evaluate(() => {
      window.scrollTo(0, 6000);
    });
    // The rows of the new scroll position are rendered in the next frame: wait for one in view.
    const dansLaVue = () =>
      page.evaluate(() => {
        const lignes = [...document.querySelectorAll('[data-testid="liste-module5"] tbody tr[data-id]')];
        const ligne = lignes.find((l) => l.getBoundingClientRect().top > 100 && l.getBoundingClientRect().bottom < innerHeight);
        return ligne?.querySelectorAll('td')[1]?.textContent ?? '';
      });
    await expect.poll(dansLaVue).not.toBe('');
    const piece = await dansLaVue();
    await ecran.ligne(piece).getByRole('button', { name: 'Ouvrir' }).click();
    await expect(new FicheEnregistrement(page, 'module5').titre).toHaveText(`Fiche Opération ferme — ${piece}`);
    expect(await page.evaluate(() => window.scrollY)).toBe(0);
    await page.getByTestId('btn-fermer-vue-module').click();
    await expect(ecran.ligne(piece)).toBeInViewport();
    expect(await page.evaluate(() => window.scrollY)).toBe(6000);
    await page.getByTestId('cocher-tout').uncheck();
    await expect(page.getByTestId('barre-selection-module5')).toHaveCount(0);
  });
});

test.describe('écran module sur téléphone (360 × 740, tactile)', () => {
  let harness: Harness;
  test.use({ viewport: { width: 360, height: 740 }, hasTouch: true, isMobile: true });
  test.beforeAll(async () => {
    harness = await startHarness();
  });
  test.afterAll(async () => harness.stop());

  test('colonnes compactes, ligne de totaux et feuille d’actions au toucher', async ({ page }) => {
    const ecran = await ouvrir(page, harness, { module: 'module1' }, { exemples: true });
    await expect(ecran.liste.locator('thead th')).toHaveText(['', 'Réf.', 'Date ▼', 'Total facture', 'Actions']);
    await expect(ecran.ligne('PMR-VT-001').locator('td').nth(1)).toHaveText('EXPMR-VT-001');
    await expect(ecran.totaux).toHaveText(`Total (3)541${NBSP}500 FCFA`);
    await ecran.rechercher('flambeau');
    await expect(ecran.totaux).toHaveText(`Total (1)168${NBSP}000 FCFA`);
    await ecran.rechercher('');

    await ecran.outils.tap();
    await expect(ecran.exportCsv).toBeVisible();
    await expect(ecran.outils).toHaveText('Outils ▴');
    expect(await page.evaluate(() => window.KestorModule.retour())).toBe(true);
    await expect(ecran.exportCsv).toBeHidden();

    await ecran.ligne('PMR-VT-002').getByTestId('btn-actions-ligne-module1').tap();
    const feuille = new FeuilleActions(page, 'module1');
    await expect(feuille.feuille).toHaveAccessibleName('Actions — PMR-VT-002');
    await page.screenshot({ path: join(artifacts, 'module1-feuille-actions-telephone.png') });
    // A tap on the backdrop, above the sheet, closes it.
    await page.touchscreen.tap(180, 40);
    await expect(feuille.feuille).toBeHidden();

    await ecran.ligne('PMR-VT-002').getByTestId('btn-actions-ligne-module1').tap();
    await feuille.ouvrir.tap();
    const fiche = new FicheEnregistrement(page, 'module1');
    await expect(fiche.titre).toHaveText('Fiche Vente avicole — PMR-VT-002');
    await expect(fiche.valeur('reste_a_payer')).toHaveText(`41${NBSP}500 FCFA`);
    await page.getByTestId('btn-fermer-vue-module').tap();

    await ecran.ligne('PMR-VT-003').locator('td').nth(2).tap();
    await expect(fiche.titre).toHaveText('Fiche Vente avicole — PMR-VT-003');
    await page.getByTestId('btn-retour-vue-module').tap();

    await ecran.ligne('PMR-VT-003').getByTestId('btn-actions-ligne-module1').tap();
    await feuille.supprimer.tap();
    const dialogue = new DialogueSuppression(page);
    await expect(dialogue.dialogue).toContainText('Voulez-vous supprimer définitivement PMR-VT-003 ?');
    await dialogue.confirmer.tap();
    await expect(ecran.totaux).toHaveText(`Total (2)373${NBSP}500 FCFA`);
  });

  test('formulaire sur téléphone : demi-colonnes côte à côte', async ({ page }) => {
    const ecran = await ouvrir(page, harness, { module: 'module5' });
    await ecran.ajouter.tap();
    const form = new FormulaireEnregistrement(page, 'module5');
    const piece = (await form.cellule('numero_piece').boundingBox())!;
    const date = (await form.cellule('date_operation').boundingBox())!;
    expect(Math.abs(piece.y - date.y)).toBeLessThan(2);
    expect(date.x).toBeGreaterThan(piece.x + piece.width - 2);
    const type = (await form.cellule('type_operation').boundingBox())!;
    expect(type.y).toBeGreaterThan(piece.y + piece.height - 2);
    expect(type.width).toBeGreaterThan(300);
  });
});

test.describe('captures des cinq modules', () => {
  let harness: Harness;
  test.beforeAll(async () => {
    harness = await startHarness();
  });
  test.afterAll(async () => harness.stop());

  for (const [nom, largeur, hauteur] of [['bureau', 1280, 800], ['telephone', 360, 740]] as const) {
    for (const theme of ['clair', 'sombre'] as const) {
      test(`liste, formulaire et fiche (${nom}, ${theme})`, async ({ page }) => {
        await page.setViewportSize({ width: largeur, height: hauteur });
        for (const id of ['module1', 'module2', 'module3', 'module4', 'module5']) {
          const ecran = await ouvrir(page, harness, { module: id }, { exemples: true });
          await page.evaluate((t) => {
            document.documentElement.dataset.theme = t;
          }, theme);
          await expect(ecran.lignes().first()).toBeVisible();
          await page.screenshot({ path: join(artifacts, `${id}-liste-${nom}-${theme}.png`), fullPage: true });
          await ecran.ajouter.click();
          const form = new FormulaireEnregistrement(page, id);
          await expect(form.formulaire).toBeVisible();
          await page.screenshot({ path: join(artifacts, `${id}-formulaire-${nom}-${theme}.png`), fullPage: true });
          await form.annuler.click();
          // A tap on a phone row opens the record; the desktop row has its "Ouvrir" button.
          if (nom === 'telephone') await ecran.lignes().first().locator('td').nth(1).click();
          else await ecran.lignes().first().getByRole('button', { name: 'Ouvrir' }).click();
          const fiche = new FicheEnregistrement(page, id);
          await expect(fiche.fiche).toBeVisible();
          await page.screenshot({ path: join(artifacts, `${id}-fiche-${nom}-${theme}.png`), fullPage: true });
        }
      });
    }
  }
});
