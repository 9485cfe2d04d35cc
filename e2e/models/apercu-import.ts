import type { Locator, Page } from '@playwright/test';

/** The CSV import preview and the taking back of the last import. */
export class ApercuImport {
  readonly dialogue: Locator;
  readonly lignes: Locator;
  readonly problemes: Locator;
  readonly doublons: Locator;
  readonly datesIllisibles: Locator;
  readonly encodage: Locator;
  readonly conseil: Locator;
  readonly tableProblemes: Locator;
  readonly tableDoublons: Locator;
  readonly manquantes: Locator;
  readonly annuler: Locator;
  readonly sansDoublons: Locator;
  readonly tout: Locator;
  readonly barreDernier: Locator;
  readonly annulerDernier: Locator;
  readonly confirmerAnnulation: Locator;

  constructor(readonly page: Page) {
    this.dialogue = page.getByTestId('modal-apercu-import');
    this.lignes = page.getByTestId('apercu-import-lignes');
    this.problemes = page.getByTestId('apercu-import-problemes');
    this.doublons = page.getByTestId('apercu-import-doublons');
    this.datesIllisibles = page.getByTestId('apercu-import-dates-illisibles');
    this.encodage = page.getByTestId('apercu-import-encodage');
    this.conseil = page.getByTestId('apercu-import-conseil');
    this.tableProblemes = page.getByTestId('apercu-import-table-problemes');
    this.tableDoublons = page.getByTestId('apercu-import-table-doublons');
    this.manquantes = page.getByTestId('apercu-import-manquantes');
    this.annuler = page.getByTestId('btn-annuler-apercu-import');
    this.sansDoublons = page.getByTestId('btn-importer-sans-doublons');
    this.tout = page.getByTestId('btn-importer-tout');
    this.barreDernier = page.getByTestId('barre-dernier-import');
    this.annulerDernier = page.getByTestId('btn-annuler-import');
    this.confirmerAnnulation = page.getByTestId('confirmer-annuler-import');
  }

  /** The rows of one of the preview's tables, each as its cells' texts. */
  async rangees(table: Locator): Promise<string[][]> {
    const rangees = await table.locator('tbody tr').all();
    return Promise.all(rangees.map((r) => r.locator('td').allInnerTexts()));
  }
}
