import type { Locator, Page } from '@playwright/test';

/** The detail view of a record. */
export class FicheEnregistrement {
  readonly fiche: Locator;
  readonly titre: Locator;
  readonly supprimer: Locator;
  readonly modifier: Locator;
  readonly whatsapp: Locator;

  constructor(page: Page, moduleId: string) {
    this.fiche = page.getByTestId(`fiche-${moduleId}`);
    this.titre = this.fiche.getByRole('heading');
    this.supprimer = page.getByTestId(`supprimer-fiche-${moduleId}`);
    this.modifier = page.getByTestId(`modifier-fiche-${moduleId}`);
    this.whatsapp = page.getByTestId(`whatsapp-fiche-${moduleId}`);
  }

  valeur(cle: string): Locator {
    return this.fiche.getByTestId(`fiche-champ-${cle}`).locator('dd');
  }
}
