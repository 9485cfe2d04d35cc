import type { Locator, Page } from '@playwright/test';

/** The calendar pop-over of one date field. */
export class Calendrier {
  readonly bouton: Locator;
  readonly popover: Locator;
  readonly mois: Locator;
  readonly annee: Locator;

  constructor(page: Page, cle: string) {
    this.bouton = page.getByTestId(`calendrier-${cle}`);
    this.popover = page.getByTestId(`calendrier-popover-${cle}`);
    this.mois = page.getByTestId(`cal-mois-${cle}`);
    this.annee = page.getByTestId(`cal-annee-${cle}`);
  }

  jour(n: number): Locator {
    return this.popover.getByRole('button', { name: String(n), exact: true });
  }

  /**
   * Whether a drop-down is at least as wide as it would be if left to size
   * itself on its longest option: else the chosen name is cut.
   */
  static montreSesOptions(liste: Locator): Promise<boolean> {
    return liste.evaluate((select) => {
      const libre = select.cloneNode(true) as HTMLSelectElement;
      libre.style.cssText = 'position:absolute;visibility:hidden;width:auto;min-width:0;max-width:none;grid-area:auto';
      select.parentElement?.append(libre);
      const besoin = libre.getBoundingClientRect().width;
      libre.remove();
      return select.getBoundingClientRect().width >= besoin - 0.5;
    });
  }
}
