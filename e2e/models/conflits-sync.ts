import { expect, type Locator, type Page } from '@playwright/test';

/** The synchronisation conflict dialog. */
export class ModaleConflits {
  readonly dialogue: Locator;
  readonly titre: Locator;
  readonly badge: Locator;
  readonly table: Locator;
  readonly garderLocal: Locator;
  readonly prendreDistant: Locator;
  readonly reporter: Locator;
  readonly message: Locator;

  constructor(readonly page: Page) {
    this.dialogue = page.getByTestId('modal-conflits-sync');
    this.titre = page.getByTestId('titre-conflits-sync');
    this.badge = page.getByTestId('badge-source-conflit');
    this.table = page.getByTestId('table-conflit');
    this.garderLocal = page.getByTestId('conflit-garder-local');
    this.prendreDistant = page.getByTestId('conflit-prendre-distant');
    this.reporter = page.getByTestId('conflit-reporter');
    this.message = page.getByTestId('message-sync');
  }

  /** Keys of the comparison rows that are highlighted. */
  lignesDifferentes(): Promise<string[]> {
    return this.table.locator('tbody tr[data-different="true"]').evaluateAll((l) => l.map((e) => e.getAttribute('data-cle') ?? ''));
  }

  async fermee(): Promise<void> {
    await expect(this.dialogue).toHaveCount(0);
  }
}
