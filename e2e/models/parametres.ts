import { expect, type Locator, type Page } from '@playwright/test';

/** The settings screen and the backup dialog it opens. */
export class EcranParametres {
  readonly ecran: Locator;
  readonly message: Locator;
  readonly nom: Locator;
  readonly pays: Locator;
  readonly mentions: Locator;
  readonly sauverIdentite: Locator;
  readonly hauteur: Locator;
  readonly ecart: Locator;
  readonly exporter: Locator;
  readonly restaurer: Locator;
  readonly dialogue: Locator;
  readonly phrase: Locator;
  readonly phraseConfirmation: Locator;
  readonly confirmer: Locator;
  readonly erreur: Locator;
  readonly carteSauvegarde: Locator;
  readonly derniereSauvegarde: Locator;
  /** The restore's summary, shown before anything is written. */
  readonly apercuRestauration: Locator;
  readonly confirmerRestauration: Locator;
  /** The outcome in the dialog, and the button that closes it then. */
  readonly resultat: Locator;
  readonly fermer: Locator;

  constructor(readonly page: Page) {
    this.ecran = page.getByTestId('ecran-parametres');
    this.message = page.getByTestId('message-parametres').locator('span');
    this.nom = page.getByTestId('param-nom-org');
    this.pays = page.getByTestId('param-pays');
    this.mentions = page.getByTestId('param-mentions');
    this.sauverIdentite = page.getByTestId('btn-sauver-structure');
    this.hauteur = page.getByTestId('slider-hauteur-champs');
    this.ecart = page.getByTestId('slider-espacement-libelle');
    this.exporter = page.getByTestId('btn-exporter-sauvegarde');
    this.restaurer = page.getByTestId('input-restaurer-sauvegarde');
    this.dialogue = page.getByTestId('modal-sauvegarde');
    this.phrase = page.getByTestId('input-phrase-sauvegarde');
    this.phraseConfirmation = page.getByTestId('input-phrase-sauvegarde-confirmation');
    this.confirmer = page.getByTestId('confirmer-sauvegarde');
    this.erreur = page.getByTestId('erreur-sauvegarde');
    this.carteSauvegarde = page.getByTestId('carte-sauvegarde');
    this.derniereSauvegarde = page.getByTestId('derniere-sauvegarde');
    this.apercuRestauration = page.getByTestId('apercu-restauration');
    this.confirmerRestauration = page.getByTestId('confirmer-restauration');
    this.resultat = page.getByTestId('resultat-sauvegarde');
    this.fermer = page.getByTestId('fermer-sauvegarde');
  }

  /** Opens the screen from the header (desktop and tablet) or the main menu (phone). */
  async ouvrir(): Promise<void> {
    const bouton = this.page.getByTestId('bouton-parametres');
    if (await bouton.isVisible()) await bouton.click();
    else {
      await this.page.getByTestId('bouton-menu-mobile').click();
      await this.page.getByTestId('drawer-parametres').click();
    }
    await expect(this.ecran).toBeVisible();
  }

  importer(visuel: 'logo' | 'signature' | 'cachet'): Locator {
    return this.page.getByTestId(`input-importer-${visuel}`);
  }

  apercu(visuel: 'logo' | 'signature' | 'cachet'): Locator {
    return this.page.getByTestId(`apercu-${visuel}`).locator('img');
  }

  caseACocher(drapeau: 'afficherLogo' | 'apposerSignature' | 'apposerCachet'): Locator {
    return this.page.getByTestId(`case-${drapeau}`);
  }

  /**
   * Types the passphrase (twice on export, the second time `confirmation`
   * when given) and submits the open backup dialog.
   */
  async soumettre(phrase: string, confirmation = phrase): Promise<void> {
    await this.phrase.fill(phrase);
    if (await this.phraseConfirmation.isVisible()) await this.phraseConfirmation.fill(confirmation);
    await this.confirmer.click();
  }

  /** Chooses a backup file, types its passphrase and waits for the summary of what it will replace. */
  async preparerRestauration(nom: string, contenu: Buffer, phrase: string): Promise<void> {
    await this.restaurer.setInputFiles({ name: nom, mimeType: 'application/json', buffer: contenu });
    await this.soumettre(phrase);
    // PBKDF2 with 600 000 iterations, then the file's records are counted.
    await expect(this.apercuRestauration).toBeVisible();
  }
}
