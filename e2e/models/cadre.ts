import { expect, type Locator, type Page } from '@playwright/test';

/** The working frame: header, menus, side bar, contextual and bottom bars. */
export class PageCadre {
  readonly entete: Locator;
  readonly titre: Locator;
  readonly boutonMenu: Locator;
  readonly boutonRetourEntete: Locator;
  readonly boutonTheme: Locator;
  readonly boutonVerrouiller: Locator;
  readonly barreLaterale: Locator;
  readonly barreContextuelle: Locator;
  readonly barreBas: Locator;
  readonly menuPrincipal: Locator;
  readonly menuPlus: Locator;

  constructor(readonly page: Page) {
    this.entete = page.getByTestId('entete');
    this.titre = page.getByTestId('titre-app-header');
    this.boutonMenu = page.getByTestId('bouton-menu-mobile');
    this.boutonRetourEntete = page.getByTestId('btn-retour-header');
    this.boutonTheme = page.getByTestId('bouton-theme');
    this.boutonVerrouiller = page.getByTestId('bouton-verrouiller');
    this.barreLaterale = page.getByRole('navigation', { name: 'Navigation principale' });
    this.barreContextuelle = page.getByTestId('barre-contextuelle-ecran');
    this.barreBas = page.getByTestId('barre-navigation-bas');
    this.menuPrincipal = page.getByTestId('drawer-modules');
    this.menuPlus = page.getByTestId('drawer-plus');
  }

  /** Opens a screen from the side bar (tablet and desktop widths). */
  async parLaBarreLaterale(testid: string): Promise<void> {
    await this.page.getByTestId(testid).click();
  }

  /** Opens an entry of the main menu. */
  async parLeMenu(testid: string): Promise<void> {
    await this.boutonMenu.click();
    await expect(this.menuPrincipal).toBeVisible();
    await this.page.getByTestId(testid).click();
  }

  async largeur(locator: Locator): Promise<number> {
    const boite = await locator.boundingBox();
    if (boite === null) throw new Error('élément non affiché');
    return boite.width;
  }

  async hauteur(locator: Locator): Promise<number> {
    const boite = await locator.boundingBox();
    if (boite === null) throw new Error('élément non affiché');
    return boite.height;
  }

  /** Whether the root carries the phone-layout class. */
  telephone(): Promise<boolean> {
    return this.page.evaluate(() => document.documentElement.classList.contains('kestor-apk-phone'));
  }
}
