import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/preact';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { profilDefaut } from '../records/profil';
import { permissionsRole } from '../records/roles';
import { TableauDeBord, type ProprietesTableauDeBord } from './TableauDeBord';

afterEach(cleanup);

const vides = { module1: 0, module2: 0, module3: 0, module4: 0, module5: 0 };

function monter(changes: Partial<ProprietesTableauDeBord> = {}) {
  const props: ProprietesTableauDeBord = {
    profil: { ...profilDefaut(), nomOrganisme: 'Ferme Avicole Mbemba', paysCode: 'CM' },
    compte: { identifiant: 'proprietaire', nom_complet: 'Jean Mbemba', role: 'proprietaire' },
    permissions: permissionsRole('proprietaire'),
    modeCollaborateur: false,
    compteurs: vides,
    onOuvrirModule: vi.fn(),
    onOuvrirAide: vi.fn(),
    onChargerExemples: vi.fn(() => Promise.resolve()),
    ...changes,
  };
  render(<TableauDeBord {...props} />);
  return props;
}

describe('TableauDeBord', () => {
  it('salue la structure et donne la session', () => {
    monter();
    expect(screen.getByRole('heading', { level: 1 }).textContent).toBe('Tableau de bord — Ferme Avicole Mbemba');
    expect(screen.getByTestId('sous-titre-accueil').textContent).toBe(
      'Cameroun · FCFA · Session : Jean Mbemba (Propriétaire)',
    );
    expect(screen.getByText('Cameroun · FCFA')).toBeTruthy();
    expect(screen.getByText('Jean Mbemba (Propriétaire)')).toBeTruthy();
  });

  it('propose les exemples sur une base vide et les charge', async () => {
    const props = monter();
    expect(screen.getByTestId('kpi-total-fiches').textContent).toBe('0');
    expect(screen.getByTestId('kpi-modules').textContent).toBe('5');
    fireEvent.click(screen.getByTestId('charger-exemples-accueil'));
    await waitFor(() => {
      expect(props.onChargerExemples).toHaveBeenCalledOnce();
    });
  });

  it('montre l’erreur de la base quand le chargement échoue', async () => {
    monter({ onChargerExemples: () => Promise.reject(new Error('QuotaExceededError')) });
    fireEvent.click(screen.getByTestId('charger-exemples-accueil'));
    expect((await screen.findByRole('alert')).textContent).toBe(
      'Chargement des exemples impossible : QuotaExceededError',
    );
  });

  it.each([
    ['des fiches existent', { compteurs: { ...vides, module2: 1 } }],
    ['un lecteur', { permissions: permissionsRole('lecteur'), compte: { identifiant: 'l', nom_complet: 'L', role: 'lecteur' } }],
    ['un appareil collaborateur', { modeCollaborateur: true }],
  ] as const)('ne propose pas les exemples quand %s', (_cas, changes) => {
    monter(changes);
    expect(screen.queryByTestId('charger-exemples-accueil')).toBeNull();
  });

  it('affiche le total, les badges par module et ouvre un module', () => {
    const props = monter({ compteurs: { module1: 3, module2: 3, module3: 3, module4: 3, module5: 3 } });
    expect(screen.getByTestId('kpi-total-fiches').textContent).toBe('15');
    for (const id of ['module1', 'module2', 'module3', 'module4', 'module5']) {
      expect(screen.getByTestId(`compte-${id}`).textContent).toBe('3');
    }
    fireEvent.click(screen.getByTestId('acces-module4'));
    expect(props.onOuvrirModule).toHaveBeenCalledWith('module4');
    fireEvent.click(screen.getByText('Guide interactif'));
    expect(props.onOuvrirAide).toHaveBeenCalledOnce();
  });

  it('un compteur inconnu s’affiche 0', () => {
    monter({ compteurs: {} });
    expect(screen.getByTestId('compte-module5').textContent).toBe('0');
  });

  it('sur un appareil collaborateur, une troisième tuile donne l’état de la connexion', () => {
    monter({ modeCollaborateur: true, connecte: true });
    expect(screen.getByTestId('kpi-mode-collaborateur').textContent).toBe('Wi-Fi synchronisé');
    cleanup();
    monter({ modeCollaborateur: true, connecte: false });
    expect(screen.getByTestId('kpi-mode-collaborateur').textContent).toBe('Hors ligne');
    cleanup();
    monter();
    expect(screen.queryByTestId('kpi-mode-collaborateur')).toBeNull();
  });
});
