import type { Locator, Page } from '@playwright/test';

/** The first-start screen (`ecran-premier-demarrage`). */
export class PremierDemarrage {
  readonly ecran: Locator;
  readonly etape: Locator;
  readonly identifiant: Locator;
  readonly pin: Locator;
  readonly confirmation: Locator;
  readonly pays: Locator;
  readonly nomOrganisme: Locator;
  readonly villeSignature: Locator;
  readonly signataireNom: Locator;
  readonly signataireFonction: Locator;
  readonly configurer: Locator;
  readonly precedent: Locator;
  readonly creer: Locator;
  readonly erreur: Locator;

  constructor(readonly page: Page) {
    this.ecran = page.getByTestId('ecran-premier-demarrage');
    this.etape = page.getByTestId('etape-premier-demarrage');
    this.identifiant = page.getByTestId('champ-identifiant');
    this.pin = page.getByTestId('champ-pin');
    this.confirmation = page.getByTestId('champ-pin-confirmation');
    this.pays = page.getByTestId('champ-pays');
    this.nomOrganisme = page.getByTestId('champ-nom-organisme');
    this.villeSignature = page.getByTestId('champ-ville-signature');
    this.signataireNom = page.getByTestId('champ-signataire-nom');
    this.signataireFonction = page.getByTestId('champ-signataire-fonction');
    this.configurer = page.getByTestId('bouton-configurer-structure');
    this.precedent = page.getByTestId('bouton-etape-precedente');
    this.creer = page.getByTestId('bouton-creer-proprietaire');
    this.erreur = page.getByTestId('erreur-premier-demarrage');
  }

  /** Step 1 only, as an owner who never opens step 2: the organisation's name and the PIN typed twice. */
  async creerDepuisEtape1(identifiant: string, pin: string, nomOrganisme = 'Mon Entreprise'): Promise<void> {
    await this.nomOrganisme.fill(nomOrganisme);
    await this.identifiant.fill(identifiant);
    await this.pin.fill(pin);
    await this.confirmation.fill(pin);
    await this.creer.click();
  }
}
