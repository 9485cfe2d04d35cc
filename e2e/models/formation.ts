import { expect, type Locator, type Page } from '@playwright/test';

/** Right option of each question, in order (q1 … q5). */
const BONNES = [0, 1, 1, 0, 1];

/** The training screen, its quiz and the title dialog, by their data-testid values. */
export class EcranFormation {
  readonly ecran: Locator;
  readonly progression: Locator;
  readonly message: Locator;
  readonly quiz: Locator;
  readonly soumettre: Locator;
  readonly carteDiplome: Locator;
  readonly dialogue: Locator;
  readonly telecharger: Locator;

  constructor(readonly page: Page) {
    this.ecran = page.getByTestId('ecran-formation');
    this.progression = page.getByTestId('progression-formation');
    this.message = page.getByTestId('message-formation').locator('span');
    this.quiz = page.getByTestId('quiz-formation');
    this.soumettre = page.getByTestId('soumettre-quiz-formation');
    this.carteDiplome = page.getByTestId('carte-diplome');
    this.dialogue = page.getByRole('dialog', { name: 'Titre officiel KESTOR' });
    this.telecharger = page.getByTestId('telecharger-titre-pdf');
  }

  carte(moduleId: string): Locator {
    return this.page.getByTestId(`carte-formation-${moduleId}`);
  }

  note(moduleId: string): Locator {
    return this.page.getByTestId(`note-formation-${moduleId}`);
  }

  fiches(moduleId: string): Locator {
    return this.page.getByTestId(`fiches-formation-${moduleId}`);
  }

  /** Opens the module's quiz, answers `justes` questions right and the rest wrong, and submits. */
  async evaluer(moduleId: string, justes: number): Promise<void> {
    await this.page.getByTestId(`evaluer-${moduleId}`).click();
    await expect(this.quiz).toBeVisible();
    for (const [i, bonne] of BONNES.entries()) {
      const choix = i < justes ? bonne : (bonne + 1) % 3;
      await this.page.getByTestId(`question-q${String(i + 1)}`).getByRole('radio').nth(choix).check();
    }
    await this.soumettre.click();
    await expect(this.quiz).toBeHidden();
  }
}
