import { expect, type Page } from '@playwright/test';

/** First-start and lock screens, as far as the shell's tests need them. */
export class PageAcces {
  constructor(private readonly page: Page) {}

  /** Creates the owner from step 1 of the first-start form (name, identifier, PIN twice) and waits for the dashboard. */
  async creerProprietaire(identifiant = 'proprietaire', pin = '123456', nomOrganisme = 'Mon Entreprise'): Promise<void> {
    await this.page.getByTestId('champ-nom-organisme').fill(nomOrganisme);
    await this.page.getByTestId('champ-identifiant').fill(identifiant);
    await this.page.getByTestId('champ-pin').fill(pin);
    await this.page.getByTestId('champ-pin-confirmation').fill(pin);
    await this.page.getByTestId('bouton-creer-proprietaire').click();
    // PBKDF2 with 600 000 iterations runs before the dashboard appears.
    await expect(this.page.getByTestId('accueil')).toBeVisible();
  }

  async deverrouiller(pin = '123456'): Promise<void> {
    await expect(this.page.getByTestId('ecran-connexion')).toBeVisible();
    await this.page.getByTestId('login-pin').fill(pin);
    await this.page.getByTestId('bouton-deverrouiller').click();
    await expect(this.page.getByTestId('accueil')).toBeVisible();
  }
}
