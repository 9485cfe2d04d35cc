import type { Locator, Page } from '@playwright/test';

/** The collaborator's join screen and the banner of the working frame. */
export class EcranRejoindreEquipe {
  readonly ecran: Locator;
  readonly code: Locator;
  readonly validerCode: Locator;
  readonly info: Locator;
  readonly erreur: Locator;
  readonly identifiant: Locator;
  readonly mdp: Locator;
  readonly pin: Locator;
  readonly personnalisation: Locator;
  readonly connexion: Locator;

  constructor(readonly page: Page) {
    this.ecran = page.getByTestId('ecran-rejoindre-equipe');
    this.code = page.getByTestId('wifi-input-code');
    this.validerCode = page.getByTestId('btn-verifier-invitation-wifi');
    this.info = page.getByTestId('info-rejoindre');
    this.erreur = page.getByTestId('erreur-rejoindre');
    this.identifiant = page.getByTestId('wifi-login-identifiant');
    this.mdp = page.getByTestId('wifi-login-mdp');
    this.pin = page.getByTestId('wifi-login-pin');
    this.personnalisation = page.getByTestId('bloc-personnalisation-premier-acces');
    this.connexion = page.getByTestId('btn-connexion-collaborateur-wifi');
  }

  async personnaliser(nouveauMdp: string, nouveauPin: string): Promise<void> {
    await this.page.getByTestId('wifi-new-mdp').fill(nouveauMdp);
    await this.page.getByTestId('wifi-new-mdp-confirm').fill(nouveauMdp);
    await this.page.getByTestId('wifi-new-pin').fill(nouveauPin);
    await this.page.getByTestId('wifi-new-pin-confirm').fill(nouveauPin);
  }
}

export class BanniereWifi {
  readonly banniere: Locator;
  readonly statut: Locator;
  readonly brouillons: Locator;
  readonly synchroniser: Locator;
  readonly deconnexion: Locator;

  constructor(page: Page) {
    this.banniere = page.getByTestId('banniere-wifi-secondaire');
    this.statut = page.getByTestId('statut-wifi-secondaire');
    this.brouillons = page.getByTestId('compteur-brouillons-wifi');
    this.synchroniser = page.getByTestId('btn-sync-wifi-maintenant');
    this.deconnexion = page.getByTestId('btn-deconnexion-wifi');
  }
}
