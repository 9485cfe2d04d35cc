import type { Locator, Page } from '@playwright/test';

export class PageJournal {
  readonly ecran: Locator;
  readonly verifier: Locator;
  readonly resultat: Locator;
  readonly lignes: Locator;

  constructor(page: Page) {
    this.ecran = page.getByTestId('ecran-journal');
    this.verifier = page.getByTestId('btn-verifier-journal');
    this.resultat = page.getByTestId('resultat-journal');
    this.lignes = page.getByTestId('table-journal').locator('tbody tr');
  }
}
