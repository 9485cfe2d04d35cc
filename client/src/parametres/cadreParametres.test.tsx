// The settings screen and the backup dialog inside the real frame.
import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/preact';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { enveloppeNode } from '../backup/testSauvegarde';
import type { Contexte } from '../records/contexte';
import { tableModule } from '../records/db';
import { baseDeTest } from '../records/testBase';
import { Application } from '../shell/Application';
import { EVENEMENT_RETOUR } from '../shell/retour';
import { accesDeTest, compteDeTest } from '../shell/testAcces';

let ctx: Contexte;

beforeEach(async () => {
  localStorage.clear();
  ({ ctx } = await baseDeTest());
});
afterEach(() => {
  cleanup();
});

async function surParametres() {
  const { acces } = accesDeTest({ courant: compteDeTest('proprietaire') });
  render(<Application acces={acces} ouvrirContexte={() => Promise.resolve(ctx)} />);
  fireEvent.click(await screen.findByTestId('bouton-parametres'));
  await screen.findByTestId('ecran-parametres');
}

const retour = () => {
  window.dispatchEvent(new Event(EVENEMENT_RETOUR));
};

describe('settings in the frame', () => {
  it('Back closes the backup dialog first and stays on the settings screen', async () => {
    await surParametres();
    fireEvent.click(screen.getByTestId('btn-exporter-sauvegarde'));
    expect(screen.getByTestId('modal-sauvegarde')).toBeTruthy();
    retour();
    await waitFor(() => {
      expect(screen.queryByTestId('modal-sauvegarde')).toBeNull();
    });
    expect(screen.getByTestId('ecran-parametres')).toBeTruthy();
  });

  it('a restore puts the file’s profile in use and its counts on the home screen', async () => {
    await surParametres();
    const fichier = enveloppeNode(
      { structure: { nomOrganisme: 'Ferme restaurée' }, ventes_avicoles: [{ id: 'a' }, { id: 'b' }] },
      'phrase-ok',
      1000,
    );
    fireEvent.change(screen.getByTestId('input-restaurer-sauvegarde'), {
      target: { files: [new File([JSON.stringify(fichier)], 'pmr-sauvegarde-1.kestor.json')] },
    });
    fireEvent.input(await screen.findByTestId('input-phrase-sauvegarde'), { target: { value: 'phrase-ok' } });
    fireEvent.submit(screen.getByTestId('modal-sauvegarde'));

    // Decryption and the restore's transaction take a while on a busy machine.
    await waitFor(
      () => {
        expect(screen.getByTestId('message-parametres').textContent).toContain('Sauvegarde restaurée : 1 module(s), 2 fiche(s).');
      },
      { timeout: 10_000 },
    );
    expect(screen.getByTestId<HTMLInputElement>('param-nom-org').value).toBe('Ferme restaurée');
    expect(await tableModule(ctx.db, 'ventes_avicoles').count()).toBe(2);
    retour();
    await waitFor(() => {
      expect(screen.getByRole('heading', { level: 1 }).textContent).toBe('Tableau de bord — Ferme restaurée');
    });
  });
});
