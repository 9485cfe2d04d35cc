import { afterEach, describe, expect, it, vi } from 'vitest';
import {
  demanderRetour,
  EVENEMENT_RETOUR,
  EVENEMENT_RETOUR_CALENDRIER,
  EVENEMENT_RETOUR_MODULE,
  repondreRetour,
  type SituationRetour,
} from './retour';

const calme: SituationRetour = {
  navigationEnAttente: false,
  dialogueSauvegardeOuvert: false,
  conflitsEnAttente: false,
  menuOuvert: false,
  historiqueUtile: true,
};

function reponses() {
  return {
    annulerAttente: vi.fn(),
    fermerSauvegarde: vi.fn(),
    viderConflits: vi.fn(),
    fermerMenus: vi.fn(),
    depiler: vi.fn(),
  };
}

afterEach(() => {
  document.body.innerHTML = '';
});

describe('repondreRetour', () => {
  it('ferme d’abord un calendrier ouvert', () => {
    document.body.innerHTML = '<div class="kestor-cal-popover"></div>';
    const surCalendrier = vi.fn();
    window.addEventListener(EVENEMENT_RETOUR_CALENDRIER, surCalendrier);
    const r = reponses();
    expect(repondreRetour(window, { ...calme, navigationEnAttente: true, menuOuvert: true }, r)).toBe('calendrier');
    window.removeEventListener(EVENEMENT_RETOUR_CALENDRIER, surCalendrier);
    expect(surCalendrier).toHaveBeenCalledOnce();
    expect(r.annulerAttente).not.toHaveBeenCalled();
  });

  it('suit l’ordre : attente, sauvegarde, conflits, menus', () => {
    const r = reponses();
    const tout = { ...calme, navigationEnAttente: true, dialogueSauvegardeOuvert: true, conflitsEnAttente: true, menuOuvert: true };
    expect(repondreRetour(window, tout, r)).toBe('attente');
    expect(repondreRetour(window, { ...tout, navigationEnAttente: false }, r)).toBe('sauvegarde');
    expect(repondreRetour(window, { ...tout, navigationEnAttente: false, dialogueSauvegardeOuvert: false }, r)).toBe(
      'conflits',
    );
    expect(repondreRetour(window, { ...calme, menuOuvert: true }, r)).toBe('menus');
    expect(r.annulerAttente).toHaveBeenCalledOnce();
    expect(r.fermerSauvegarde).toHaveBeenCalledOnce();
    expect(r.viderConflits).toHaveBeenCalledOnce();
    expect(r.fermerMenus).toHaveBeenCalledOnce();
    expect(r.depiler).not.toHaveBeenCalled();
  });

  it('laisse le module consommer Retour pour ses sous-vues', () => {
    const consommer = (e: Event) => {
      e.preventDefault();
    };
    window.addEventListener(EVENEMENT_RETOUR_MODULE, consommer);
    const r = reponses();
    expect(repondreRetour(window, calme, r)).toBe('module');
    window.removeEventListener(EVENEMENT_RETOUR_MODULE, consommer);
    expect(r.depiler).not.toHaveBeenCalled();
    expect(repondreRetour(window, calme, r)).toBe('historique');
    expect(r.depiler).toHaveBeenCalledOnce();
  });

  it('ne fait rien quand l’historique n’a rien à rendre', () => {
    const r = reponses();
    expect(repondreRetour(window, { ...calme, historiqueUtile: false }, r)).toBeNull();
    expect(r.depiler).not.toHaveBeenCalled();
  });
});

it('demanderRetour remet le drapeau à false et envoie kestor-back', () => {
  window.__kestorBackHandled = true;
  const recu = vi.fn(() => window.__kestorBackHandled);
  window.addEventListener(EVENEMENT_RETOUR, recu);
  demanderRetour();
  window.removeEventListener(EVENEMENT_RETOUR, recu);
  expect(recu).toHaveReturnedWith(false);
});
