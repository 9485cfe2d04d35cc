import { cleanup, fireEvent, render, screen, within } from '@testing-library/preact';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { profilDefaut } from '../records/profil';
import { Cadre, type ProprietesCadre } from './Cadre';
import { etatInitial, type EtatNavigation } from './navigation';

afterEach(cleanup);

function monter(changes: Partial<ProprietesCadre> = {}, navigation: Partial<EtatNavigation> = {}) {
  const envoyer = vi.fn();
  const props: ProprietesCadre = {
    navigation: { ...etatInitial('module1'), ...navigation },
    envoyer,
    compte: { identifiant: 'awa', nom_complet: 'Awa Ndiaye', role: 'proprietaire' },
    profil: profilDefaut(),
    compteurs: {},
    theme: 'clair',
    modeCollaborateur: false,
    modeFormation: false,
    barreRepliee: false,
    journal: { entrees: [], resultat: null, enCours: false },
    refTitre: { current: null },
    onTheme: vi.fn(),
    onVerrouiller: vi.fn(),
    onBarre: vi.fn(),
    onQuitterFormation: vi.fn(),
    onChargerExemples: vi.fn(() => Promise.resolve()),
    onVerifierJournal: vi.fn(),
    ...changes,
  };
  render(<Cadre {...props} />);
  return { props, envoyer };
}

describe('en-tête', () => {
  it('sur le poste du propriétaire : verrouiller, avec l’identifiant en infobulle', () => {
    const { props } = monter();
    const verrou = screen.getByTestId('bouton-verrouiller');
    expect(verrou.getAttribute('aria-label')).toBe('Verrouiller la session');
    expect(verrou.getAttribute('title')).toBe('Verrouiller (awa)');
    expect(screen.getByTestId('titre-app-header').textContent).toBe('KESTOR Plumora');
    expect(screen.getByTestId('logo-app-hdr').getAttribute('alt')).toBe('Logo HDR KESTOR Plumora');
    expect(screen.getByTestId('bouton-theme').querySelector('img')?.getAttribute('src')).toBe('./icones/mode-sombre.svg');
    fireEvent.click(verrou);
    expect(props.onVerrouiller).toHaveBeenCalledOnce();
  });

  it('pas de bouton Retour sur accueil, un bouton Retour ailleurs', () => {
    monter();
    expect(screen.queryByTestId('btn-retour-header')).toBeNull();
    cleanup();
    monter({}, { ecran: 'aide' });
    expect(screen.getByTestId('btn-retour-header').getAttribute('aria-label')).toBe('Retour');
  });

  it('en thème sombre, l’icône du thème est celle du mode clair', () => {
    monter({ theme: 'sombre' });
    expect(screen.getByTestId('bouton-theme').querySelector('img')?.getAttribute('src')).toBe('./icones/mode-clair.svg');
  });
});

describe('mode collaborateur', () => {
  it('ni paramètres, ni équipe, ni journal, même pour un propriétaire ; déconnexion Wi-Fi', () => {
    monter({ modeCollaborateur: true });
    expect(screen.queryByTestId('bouton-parametres')).toBeNull();
    expect(screen.queryByTestId('nav-equipe')).toBeNull();
    expect(screen.queryByTestId('nav-journal')).toBeNull();
    const verrou = screen.getByTestId('bouton-verrouiller');
    expect(verrou.getAttribute('aria-label')).toBe('Déconnecter la session Wi-Fi');
    expect(verrou.getAttribute('title')).toBe('Déconnexion (awa)');
  });

  it('les menus offrent « Déconnexion Wi-Fi » et refusent les écrans protégés', () => {
    const { envoyer } = monter({ modeCollaborateur: true }, { menuPrincipal: true });
    const menu = screen.getByTestId('drawer-modules');
    expect(within(menu).getByTestId('drawer-verrouiller').textContent).toBe('Déconnexion Wi-Fi');
    expect(within(menu).queryByTestId('drawer-parametres')).toBeNull();
    cleanup();
    monter({ modeCollaborateur: true }, { menuPlus: true });
    expect(screen.getByTestId('plus-verrouiller').textContent).toBe('Déconnexion Wi-Fi');
    expect(envoyer).not.toHaveBeenCalled();
  });

  it('un écran protégé courant laisse la zone principale vide', () => {
    monter({ modeCollaborateur: true }, { ecran: 'journal' });
    expect(screen.queryByTestId('ecran-journal')).toBeNull();
    expect(document.querySelector('main.kestor-principal')?.childElementCount).toBe(0);
  });
});

describe('menus', () => {
  it('le menu principal tient ses quatre sections dans l’ordre', () => {
    monter({}, { menuPrincipal: true });
    const titres = [...screen.getByTestId('drawer-modules').querySelectorAll('h2')].map((h) => h.textContent);
    expect(titres).toEqual(['Navigation', 'Modules métier', 'Administration & Outils', 'Session & Affichage']);
    expect(screen.getByTestId('drawer-verrouiller').textContent).toBe('Verrouiller la session');
    expect(screen.getByTestId('drawer-theme').textContent).toBe('Mode sombre');
  });

  it('le thème depuis un menu bascule et ferme les menus', () => {
    const { props, envoyer } = monter({}, { menuPlus: true });
    fireEvent.click(screen.getByTestId('plus-theme'));
    expect(props.onTheme).toHaveBeenCalledOnce();
    expect(envoyer).toHaveBeenCalledWith({ type: 'fermerMenus' });
  });

  it('« Tableau de bord » y va avec remise à zéro de l’historique', () => {
    const { envoyer } = monter({}, { menuPlus: true, ecran: 'aide' });
    fireEvent.click(screen.getByTestId('plus-accueil'));
    expect(envoyer).toHaveBeenCalledWith({ type: 'ecran', ecran: 'accueil', reset: true });
  });
});

it('un lecteur qui demanderait le journal n’envoie rien', () => {
  const { envoyer } = monter({ compte: { identifiant: 'l', nom_complet: 'L', role: 'lecteur' } }, { menuPrincipal: true });
  expect(screen.queryByTestId('drawer-journal')).toBeNull();
  fireEvent.click(screen.getByTestId('drawer-aide'));
  expect(envoyer).toHaveBeenCalledWith({ type: 'ecran', ecran: 'aide', reset: false });
});
