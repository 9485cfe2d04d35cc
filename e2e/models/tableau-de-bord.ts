import type { Locator, Page } from '@playwright/test';

export class PageTableauDeBord {
  readonly ecran: Locator;
  readonly total: Locator;
  readonly chargerExemples: Locator;

  constructor(readonly page: Page) {
    this.ecran = page.getByTestId('accueil');
    this.total = page.getByTestId('kpi-total-fiches');
    this.chargerExemples = page.getByTestId('charger-exemples-accueil');
  }

  badge(moduleId: string): Locator {
    return this.page.getByTestId(`compte-${moduleId}`);
  }

  acces(moduleId: string): Locator {
    return this.page.getByTestId(`acces-${moduleId}`);
  }
}
