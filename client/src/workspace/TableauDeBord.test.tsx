import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/preact';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { CLE_DERNIERE_SAUVEGARDE } from '../backup/sauvegardeSuivi';
import { profilDefaut } from '../records/profil';
import { permissionsRole } from '../records/roles';
import { TableauDeBord, type ProprietesTableauDeBord } from './TableauDeBord';

afterEach(() => {
  cleanup();
  localStorage.clear();
});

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

describe('rappel de sauvegarde', () => {
  const JOUR = 24 * 60 * 60 * 1000;
  const MAINTENANT = Date.UTC(2026, 11, 14, 9, 0);
  const avecFiches = { ...vides, module1: 4 };

  it('invite le propriétaire à sauvegarder après 7 jours sans sauvegarde, et mène à la sauvegarde', () => {
    localStorage.setItem(CLE_DERNIERE_SAUVEGARDE, new Date(MAINTENANT - 8 * JOUR).toISOString());
    const onOuvrirSauvegarde = vi.fn();
    monter({ compteurs: avecFiches, onOuvrirSauvegarde, maintenant: () => MAINTENANT });
    expect(screen.getByTestId('rappel-sauvegarde').textContent).toMatch(/^Dernière sauvegarde il y a 8 jours \(le \d\d\/12\/2026 à \d\d:\d\d\)\./);
    fireEvent.click(screen.getByTestId('btn-rappel-sauvegarde'));
    expect(onOuvrirSauvegarde).toHaveBeenCalledOnce();

    // The same stamp, one day after it was made: nothing to remind.
    cleanup();
    monter({ compteurs: avecFiches, onOuvrirSauvegarde, maintenant: () => MAINTENANT - 7 * JOUR });
    expect(screen.queryByTestId('rappel-sauvegarde')).toBeNull();
  });

  it('le dit quand aucune sauvegarde n’a jamais été faite, une fois des fiches saisies', () => {
    monter({ compteurs: avecFiches, onOuvrirSauvegarde: vi.fn(), maintenant: () => MAINTENANT });
    expect(screen.getByTestId('rappel-sauvegarde').textContent).toContain("Aucune sauvegarde n'a encore été faite sur cet appareil.");
    cleanup();
    monter({ compteurs: vides, onOuvrirSauvegarde: vi.fn(), maintenant: () => MAINTENANT });
    expect(screen.queryByTestId('rappel-sauvegarde')).toBeNull();
  });

  it.each([
    ['un gestionnaire', { permissions: permissionsRole('gestionnaire'), compte: { identifiant: 'g', nom_complet: 'G', role: 'gestionnaire' } }],
    ['un opérateur', { permissions: permissionsRole('operateur'), compte: { identifiant: 'o', nom_complet: 'O', role: 'operateur' } }],
    ['un appareil collaborateur, même avec le rôle propriétaire', { modeCollaborateur: true }],
  ] as const)('ne s’affiche pas pour %s, qui ne peut ouvrir les paramètres', (_cas, changes) => {
    monter({ compteurs: avecFiches, onOuvrirSauvegarde: vi.fn(), maintenant: () => MAINTENANT, ...changes });
    expect(screen.queryByTestId('rappel-sauvegarde')).toBeNull();
  });
});
