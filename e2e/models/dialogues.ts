import type { Locator, Page } from '@playwright/test';

/** "Confirmer la suppression". */
export class DialogueSuppression {
  readonly dialogue: Locator;
  readonly confirmer: Locator;
  readonly annuler: Locator;

  constructor(page: Page) {
    this.dialogue = page.getByRole('dialog', { name: 'Confirmer la suppression' });
    this.confirmer = page.getByTestId('confirmer-suppression');
    this.annuler = this.dialogue.getByRole('button', { name: 'Annuler' });
  }
}

/** "Modifications non enregistrées". */
export class DialogueProtectionSaisie {
  readonly dialogue: Locator;
  readonly continuer: Locator;
  readonly abandonner: Locator;
  readonly enregistrer: Locator;

  constructor(page: Page) {
    this.dialogue = page.getByTestId('modal-protection-saisie');
    this.continuer = page.getByTestId('btn-continuer-saisie');
    this.abandonner = page.getByTestId('btn-abandonner-saisie');
    this.enregistrer = page.getByTestId('btn-enregistrer-quitter');
  }
}

/** The phone's action sheet of one row. */
export class FeuilleActions {
  readonly feuille: Locator;
  readonly ouvrir: Locator;
  readonly modifier: Locator;
  readonly supprimer: Locator;
  readonly fermer: Locator;

  constructor(page: Page, moduleId: string) {
    this.feuille = page.getByTestId(`menu-actions-ligne-${moduleId}`);
    this.ouvrir = page.getByTestId(`action-ouvrir-${moduleId}`);
    this.modifier = this.feuille.getByTestId(`modifier-ligne-${moduleId}`);
    this.supprimer = page.getByTestId(`action-supprimer-${moduleId}`);
    this.fermer = this.feuille.getByRole('button', { name: 'Fermer' });
  }
}

/** The frame's "Quitter le formulaire en cours" dialog. */
export class DialogueProtectionNavigation {
  readonly dialogue: Locator;
  readonly rester: Locator;
  readonly quitter: Locator;

  constructor(page: Page) {
    this.dialogue = page.getByRole('dialog', { name: 'Quitter le formulaire en cours' });
    this.rester = page.getByTestId('btn-continuer-saisie');
    this.quitter = page.getByTestId('btn-quitter-sans-enregistrer');
  }
}
