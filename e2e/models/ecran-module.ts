import { expect, type Locator, type Page } from '@playwright/test';

/** The module screen's list view, by its data-testid values. */
export class EcranModule {
  readonly ecran: Locator;
  readonly liste: Locator;
  readonly recherche: Locator;
  readonly filtre: Locator;
  readonly ajouter: Locator;
  readonly compte: Locator;
  readonly message: Locator;
  readonly importCsv: Locator;
  readonly exportCsv: Locator;
  readonly outils: Locator;
  readonly totaux: Locator;
  /** The frame that scrolls the table sideways, and the line that says it does. */
  readonly cadre: Locator;
  readonly indiceDefilement: Locator;

  constructor(
    readonly page: Page,
    readonly moduleId: string,
  ) {
    this.ecran = page.getByTestId(`ecran-module-${moduleId}`);
    this.liste = page.getByTestId(`liste-${moduleId}`);
    this.recherche = page.getByTestId(`recherche-${moduleId}`);
    this.filtre = page.getByTestId(`filtre-${moduleId}`);
    this.ajouter = page.getByTestId(`ajouter-${moduleId}`);
    this.compte = page.getByTestId(`compte-${moduleId}`);
    this.message = page.getByTestId('message-info-module');
    this.importCsv = page.getByTestId(`csv-import-${moduleId}`);
    this.exportCsv = page.getByTestId(`csv-export-${moduleId}`);
    this.outils = page.getByTestId('btn-outils-mobile');
    this.totaux = page.getByTestId(`ligne-totaux-${moduleId}`);
    this.cadre = this.liste.locator('xpath=..');
    this.indiceDefilement = page.getByTestId('indice-defilement-table');
  }

  /** The cell of the totals row under the column `cle`. */
  total(cle: string): Locator {
    return this.totaux.locator(`td[data-cle="${cle}"]`);
  }

  /** Whether the table is wider than its frame. */
  deborde(): Promise<boolean> {
    return this.cadre.evaluate((e) => e.scrollWidth > e.clientWidth + 1);
  }

  /** Body rows of the table (spacer rows of long lists excluded). */
  lignes(): Locator {
    return this.liste.locator('tbody tr[data-id]');
  }

  ligne(texte: string): Locator {
    return this.lignes().filter({ hasText: texte });
  }

  /** The texts of one column (1 = first data column after the check box). */
  async colonne(index: number): Promise<string[]> {
    return this.lignes().locator(`td:nth-child(${index + 1})`).allInnerTexts();
  }

  indicateur(index: number): Locator {
    return this.page.getByTestId(`indicateur-${this.moduleId}-${index}`);
  }

  enTete(cle: string): Locator {
    return this.page.getByTestId(`trier-${cle}`);
  }

  async rechercher(texte: string): Promise<void> {
    await this.recherche.fill(texte);
  }

  async ouvrir(texte: string): Promise<void> {
    await this.ligne(texte).getByRole('button', { name: 'Ouvrir' }).click();
  }

  async modifier(texte: string): Promise<void> {
    await this.ligne(texte).getByTestId(`modifier-ligne-${this.moduleId}`).click();
  }

  async cocher(texte: string): Promise<void> {
    await this.ligne(texte).getByRole('checkbox').check();
  }

  async attendreChargement(): Promise<void> {
    await expect(this.ecran).toBeVisible();
    await expect(this.ecran.getByText('Chargement des données locales...')).toHaveCount(0);
  }
}
