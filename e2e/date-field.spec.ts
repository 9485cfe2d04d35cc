import { test, expect } from '@playwright/test';
import { join } from 'node:path';
import { startHarness, type Harness } from './support/harness';
import { dateFieldScript } from './support/wrappers';

declare global {
  interface Window {
    KestorDate: { monterChampDate(): void };
  }
}

const artifacts = join(__dirname, 'artifacts');

// The real date field in Chromium, styled by the client's own stylesheet.
test.describe('champ date', () => {
  let harness: Harness;
  test.beforeAll(async () => {
    harness = await startHarness({ bridge: false });
  });
  test.afterAll(async () => harness.stop());

  for (const [nom, largeur] of [['bureau', 1280], ['telephone', 360]] as const) {
    test(`saisie, message et calendrier (${nom})`, async ({ page }) => {
      await page.setViewportSize({ width: largeur, height: 800 });
      await page.goto(harness.url);
      await page.evaluate(await dateFieldScript());
      await page.evaluate(() => window.KestorDate.monterChampDate());

      const champ = page.getByTestId('champ-date_vente');
      await champ.pressSequentially('32');
      await expect(page.getByTestId('erreur-date-date_vente')).toHaveText('Le jour doit être compris entre 01 et 31.');

      await champ.fill('');
      await champ.pressSequentially('14072026');
      await expect(champ).toHaveValue('14/07/2026');
      await expect(page.getByTestId('valeur-date')).toHaveText('14/07/2026');

      await page.getByTestId('calendrier-date_vente').click();
      const popover = page.getByTestId('calendrier-popover-date_vente');
      await expect(popover).toBeVisible();
      await page.screenshot({ path: join(artifacts, `calendrier-${nom}.png`) });
      // The pop-over stays inside the viewport, even on a phone.
      const boite = (await popover.boundingBox())!;
      expect(boite.x).toBeGreaterThanOrEqual(0);
      expect(boite.x + boite.width).toBeLessThanOrEqual(largeur);

      await popover.getByRole('button', { name: /^21\b/ }).first().click();
      await expect(popover).toBeHidden();
      await expect(champ).toHaveValue('21/07/2026');
    });
  }
});
