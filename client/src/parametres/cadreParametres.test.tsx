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

function demarrer(role = 'proprietaire') {
  const { acces } = accesDeTest({ courant: compteDeTest(role) });
  render(<Application acces={acces} ouvrirContexte={() => Promise.resolve(ctx)} />);
}

async function surParametres() {
  demarrer();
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
    // Decryption takes a while on a busy machine; nothing is written before the confirmation.
    fireEvent.click(await screen.findByTestId('confirmer-restauration', {}, { timeout: 30_000 }));

    await waitFor(
      () => {
        expect(screen.getByTestId('message-parametres').textContent).toContain('Sauvegarde restaurée : 1 module(s), 2 fiche(s).');
      },
      { timeout: 30_000 },
    );
    expect(screen.getByTestId<HTMLInputElement>('param-nom-org').value).toBe('Ferme restaurée');
    expect(await tableModule(ctx.db, 'ventes_avicoles').count()).toBe(2);
    // The outcome stays in the dialog until it is closed; Back closes it first.
    expect(screen.getByTestId('resultat-sauvegarde').textContent).toBe('Sauvegarde restaurée : 1 module(s), 2 fiche(s).');
    retour();
    await waitFor(() => {
      expect(screen.queryByTestId('modal-sauvegarde')).toBeNull();
    });
    retour();
    await waitFor(() => {
      expect(screen.getByRole('heading', { level: 1 }).textContent).toBe('Tableau de bord — Ferme restaurée');
    });
  });
});

describe('backup reminder on the home screen', () => {
  it('leads the owner, with records and no backup yet, to the backup card', async () => {
    await tableModule(ctx.db, 'ventes_avicoles').put({ id: 'v1' } as never);
    demarrer();
    fireEvent.click(await screen.findByTestId('btn-rappel-sauvegarde'));
    await screen.findByTestId('ecran-parametres');
    expect(screen.getByTestId('carte-sauvegarde')).toBeTruthy();
    expect(screen.getByTestId('derniere-sauvegarde').textContent).toBe('Dernière sauvegarde : aucune sur cet appareil');
  });

  it('is not shown to a manager, who cannot open the settings', async () => {
    await tableModule(ctx.db, 'ventes_avicoles').put({ id: 'v1' } as never);
    demarrer('gestionnaire');
    await waitFor(() => {
      expect(screen.getByTestId('kpi-total-fiches').textContent).toBe('1');
    });
    expect(screen.queryByTestId('rappel-sauvegarde')).toBeNull();
  });
});
