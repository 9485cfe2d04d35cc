import type { Locator, Page } from '@playwright/test';

/** The lock screen (`ecran-connexion`). */
export class Verrouillage {
  readonly ecran: Locator;
  readonly raison: Locator;
  readonly compte: Locator;
  readonly pin: Locator;
  readonly points: Locator;
  readonly statut: Locator;
  readonly deverrouiller: Locator;
  readonly erreur: Locator;
  /** The wait imposed after repeated wrong PINs, with its countdown. */
  readonly attente: Locator;

  constructor(readonly page: Page) {
    this.ecran = page.getByTestId('ecran-connexion');
    this.raison = page.getByTestId('raison-verrouillage');
    this.compte = page.getByTestId('login-identifiant');
    this.pin = page.getByTestId('login-pin');
    this.points = page.getByTestId('points-pin').locator('.rempli');
    this.statut = page.getByTestId('statut-pin');
    this.deverrouiller = page.getByTestId('bouton-deverrouiller');
    this.erreur = page.getByTestId('erreur-connexion');
    this.attente = page.getByTestId('attente-connexion');
  }

  /** Types or, when the device has several active accounts, selects `compte`. */
  async saisir(pin: string, compte?: string): Promise<void> {
    if (compte !== undefined) {
      if ((await this.compte.evaluate((e) => e.tagName)) === 'SELECT') await this.compte.selectOption(compte);
      else await this.compte.fill(compte);
    }
    await this.pin.fill(pin);
    await this.deverrouiller.click();
  }
}
