import type { Locator, Page } from '@playwright/test';

/** The A4 preview dialog, by its data-testid values. */
export class ApercuA4 {
  readonly dialogue: Locator;
  readonly feuille: Locator;
  readonly retour: Locator;
  readonly fermer: Locator;
  readonly portrait: Locator;
  readonly paysage: Locator;
  readonly zoomMoins: Locator;
  readonly zoomPlus: Locator;
  readonly zoom: Locator;
  readonly largeur: Locator;
  readonly pageEntiere: Locator;
  readonly pleinEcran: Locator;
  readonly precedente: Locator;
  readonly suivante: Locator;
  readonly indicateurPage: Locator;
  readonly imprimer: Locator;
  readonly enregistrer: Locator;
  readonly partager: Locator;
  readonly externe: Locator;
  readonly statut: Locator;

  constructor(readonly page: Page) {
    this.dialogue = page.getByTestId('visualiseur-a4-interne');
    this.feuille = page.getByTestId('apercu-feuille-a4');
    this.retour = page.getByTestId('doc-btn-retour');
    this.fermer = page.getByTestId('fermer-apercu');
    this.portrait = page.getByTestId('orientation-apercu-portrait');
    this.paysage = page.getByTestId('orientation-apercu-landscape');
    this.zoomMoins = page.getByTestId('doc-zoom-moins');
    this.zoomPlus = page.getByTestId('doc-zoom-plus');
    this.zoom = page.getByTestId('doc-zoom-pct');
    this.largeur = page.getByTestId('doc-zoom-fit');
    this.pageEntiere = page.getByTestId('doc-zoom-page');
    this.pleinEcran = page.getByTestId('doc-plein-ecran');
    this.precedente = page.getByTestId('doc-page-prec');
    this.suivante = page.getByTestId('doc-page-suiv');
    this.indicateurPage = page.getByTestId('doc-page-ind');
    this.imprimer = page.getByTestId('apercu-imprimer');
    this.enregistrer = page.getByTestId('apercu-telecharger-pdf');
    this.partager = page.getByTestId('apercu-partager');
    this.externe = page.getByTestId('apercu-ouvrir-externe');
    this.statut = page.getByTestId('barre-doc-inferieure').getByRole('status');
  }

  /** Body rows of the sheet's table, the totals row included. */
  lignes(): Locator {
    return this.feuille.locator('tbody tr');
  }

  /** The zoom shown, as a number of percent. */
  async pourcentage(): Promise<number> {
    return Number((await this.zoom.innerText()).replace(/\D/g, ''));
  }
}
