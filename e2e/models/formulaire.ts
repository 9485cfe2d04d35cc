import type { Locator, Page } from '@playwright/test';

/** The record form and its context bar. */
export class FormulaireEnregistrement {
  readonly formulaire: Locator;
  readonly enregistrer: Locator;
  readonly annuler: Locator;
  readonly retour: Locator;
  readonly fermer: Locator;

  constructor(
    readonly page: Page,
    moduleId: string,
  ) {
    this.formulaire = page.getByTestId(`formulaire-${moduleId}`);
    this.enregistrer = page.getByTestId('bouton-enregistrer');
    this.annuler = page.getByTestId('btn-annuler-formulaire');
    this.retour = page.getByTestId('btn-retour-vue-module');
    this.fermer = page.getByTestId('btn-fermer-vue-module');
  }

  champ(cle: string): Locator {
    return this.page.getByTestId(`champ-${cle}`);
  }

  erreur(cle: string): Locator {
    return this.page.getByTestId(`erreur-${cle}`);
  }

  erreurDate(cle: string): Locator {
    return this.page.getByTestId(`erreur-date-${cle}`);
  }

  /** The grid element of a field, which carries its layout attributes. */
  cellule(cle: string): Locator {
    return this.formulaire.locator('.kestor-field').filter({ has: this.champ(cle) });
  }

  async remplir(valeurs: Record<string, string>): Promise<void> {
    for (const [cle, valeur] of Object.entries(valeurs)) {
      const champ = this.champ(cle);
      if ((await champ.evaluate((e) => e.tagName)) === 'SELECT') await champ.selectOption(valeur);
      else await champ.fill(valeur);
    }
  }
}
