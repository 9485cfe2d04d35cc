import { describe, expect, it } from 'vitest';
import { permissionsRole } from '../records/roles';
import {
  ecranPermis,
  empiler,
  entreesEgales,
  etatInitial,
  MAX_HISTORIQUE,
  reduireNavigation,
  retourPossible,
  type ActionNavigation,
  type EtatNavigation,
} from './navigation';

function suite(etat: EtatNavigation, ...actions: ActionNavigation[]): EtatNavigation {
  return actions.reduce(reduireNavigation, etat);
}

const depart = () => etatInitial('module1');

describe('entrées et historique', () => {
  it('compare écran, module et sous-rubrique, une valeur absente valant ""', () => {
    expect(entreesEgales({ ecran: 'aide' }, { ecran: 'aide', moduleId: '', sousRubrique: '' })).toBe(true);
    expect(entreesEgales({ ecran: 'module', moduleId: 'module1' }, { ecran: 'module', moduleId: 'module2' })).toBe(false);
    expect(entreesEgales({ ecran: 'aide', sousRubrique: 'x' }, { ecran: 'aide' })).toBe(false);
  });

  it('garde les 40 entrées les plus récentes', () => {
    let historique = empiler([], { ecran: 'aide' }, { ecran: 'apropos' });
    for (let i = 2; i <= 41; i += 1) {
      historique = empiler(historique, { ecran: 'module', moduleId: `m${i}` }, { ecran: 'aide' });
    }
    expect(historique).toHaveLength(MAX_HISTORIQUE);
    expect(historique[0]).toEqual({ ecran: 'module', moduleId: 'm2' });
    expect(historique.at(-1)).toEqual({ ecran: 'module', moduleId: 'm41' });
  });
});

describe('aller à un écran ou un module', () => {
  it('empile l’écran courant, ferme les menus et remet la sous-vue à la liste', () => {
    const e = suite(depart(), { type: 'basculerMenuPrincipal' }, { type: 'module', moduleId: 'module2' });
    expect(e.ecran).toBe('module');
    expect(e.moduleId).toBe('module2');
    expect(e.historique).toEqual([{ ecran: 'accueil' }]);
    expect(e.menuPrincipal).toBe(false);
    expect(e.sousVue).toBe('liste');
    expect(e.arrivee).toEqual({ ecran: 'module', numero: 1, parRetour: false });
  });

  it('sur module, l’entrée empilée porte le module', () => {
    const e = suite(depart(), { type: 'module', moduleId: 'module2' }, { type: 'ecran', ecran: 'aide', reset: false });
    expect(e.historique.at(-1)).toEqual({ ecran: 'module', moduleId: 'module2' });
  });

  it('naviguer vers l’écran déjà affiché ne fait pas grandir l’historique', () => {
    const e = suite(
      depart(),
      { type: 'module', moduleId: 'module2' },
      { type: 'module', moduleId: 'module2' },
      { type: 'ecran', ecran: 'aide', reset: false },
      { type: 'ecran', ecran: 'aide', reset: false },
    );
    expect(e.historique).toEqual([{ ecran: 'accueil' }, { ecran: 'module', moduleId: 'module2' }]);
  });

  it('accueil et la remise à zéro vident l’historique', () => {
    const plein = suite(depart(), { type: 'ecran', ecran: 'aide', reset: false }, { type: 'ecran', ecran: 'apropos', reset: false });
    expect(suite(plein, { type: 'ecran', ecran: 'accueil', reset: false }).historique).toEqual([]);
    expect(suite(plein, { type: 'ecran', ecran: 'formation', reset: true }).historique).toEqual([]);
  });

  it('dix navigations entre deux écrans puis Retour les refait toutes à l’envers', () => {
    let e = depart();
    const visites: string[] = [];
    for (let i = 0; i < 10; i += 1) {
      e = i % 2 === 0 ? reduireNavigation(e, { type: 'ecran', ecran: 'aide', reset: false }) : reduireNavigation(e, { type: 'module', moduleId: 'module3' });
      visites.push(e.ecran);
    }
    const retours: string[] = [];
    for (let i = 0; i < 10; i += 1) {
      e = reduireNavigation(e, { type: 'retour' });
      retours.push(e.ecran);
    }
    expect(retours).toEqual([...visites.slice(0, -1).reverse(), 'accueil']);
    expect(e.historique).toEqual([]);
    expect(retourPossible(e)).toBe(false);
  });
});

describe('Retour', () => {
  it('historique vide : tout écran sauf accueil mène à accueil ; sur accueil rien ne change', () => {
    const e = suite(depart(), { type: 'ecran', ecran: 'aide', reset: true });
    const apres = suite(e, { type: 'retour' });
    expect(apres.ecran).toBe('accueil');
    expect(apres.arrivee.parRetour).toBe(true);
    expect(suite(apres, { type: 'retour' })).toBe(apres);
  });

  it('resélectionne le module de l’entrée dépilée sans toucher la sous-vue ni le drapeau modifié', () => {
    let e = suite(depart(), { type: 'module', moduleId: 'module4' }, { type: 'ecran', ecran: 'aide', reset: false });
    e = { ...e, sousVue: 'fiche', modifie: true };
    const apres = suite(e, { type: 'retour' });
    expect(apres.ecran).toBe('module');
    expect(apres.moduleId).toBe('module4');
    expect(apres.sousVue).toBe('fiche');
    expect(apres.modifie).toBe(true);
  });

  it('historique vide avec sous-rubrique : même écran et module sans sous-rubrique', () => {
    const e: EtatNavigation = { ...depart(), ecran: 'module', moduleId: 'module2', sousRubrique: 'documents' };
    const apres = suite(e, { type: 'retour' });
    expect(apres.ecran).toBe('module');
    expect(apres.moduleId).toBe('module2');
    expect(apres.sousRubrique).toBeUndefined();
  });
});

describe('protection de saisie', () => {
  const formulaireModifie = () =>
    suite(depart(), { type: 'module', moduleId: 'module1' }, { type: 'sousVue', vue: 'formulaire' }, { type: 'modifie', valeur: true });

  it('garde la navigation en attente et ferme les menus', () => {
    const e = suite(formulaireModifie(), { type: 'basculerMenuPlus' }, { type: 'module', moduleId: 'module5' });
    expect(e.ecran).toBe('module');
    expect(e.moduleId).toBe('module1');
    expect(e.enAttente).toEqual({ type: 'module', moduleId: 'module5' });
    expect(e.menuPlus).toBe(false);
  });

  it('« Continuer la saisie » abandonne l’action, « Quitter sans enregistrer » l’exécute', () => {
    const attente = suite(formulaireModifie(), { type: 'ecran', ecran: 'aide', reset: false });
    const reste = suite(attente, { type: 'annulerAttente' });
    expect(reste.ecran).toBe('module');
    expect(reste.enAttente).toBeNull();
    expect(reste.modifie).toBe(true);

    const quitte = suite(attente, { type: 'confirmerAttente' });
    expect(quitte.ecran).toBe('aide');
    expect(quitte.modifie).toBe(false);
    expect(quitte.sousVue).toBe('liste');
    expect(quitte.enAttente).toBeNull();
  });

  it('quitter le mode formation passe par la même question et ne change pas d’écran', () => {
    const enFormation = suite(depart(), { type: 'module', moduleId: 'module2' }, { type: 'entrainer', moduleId: 'module2' });
    expect(enFormation.formation).toBe(true);
    const modifie = suite(enFormation, { type: 'sousVue', vue: 'formulaire' }, { type: 'modifie', valeur: true });
    const attente = suite(modifie, { type: 'quitterFormation' });
    expect(attente.formation).toBe(true);
    expect(attente.enAttente).toEqual({ type: 'quitterFormation' });
    expect(suite(attente, { type: 'annulerAttente' }).formation).toBe(true);
    const quitte = suite(attente, { type: 'confirmerAttente' });
    expect(quitte).toMatchObject({ formation: false, ecran: 'module', moduleId: 'module2', modifie: false, sousVue: 'liste', enAttente: null });
    expect(quitte.historique).toEqual(enFormation.historique);
    // Without a modified form it simply turns training off.
    expect(suite(enFormation, { type: 'quitterFormation' }).formation).toBe(false);
  });

  it('un formulaire sans modification ne demande rien', () => {
    const e = suite(depart(), { type: 'module', moduleId: 'module1' }, { type: 'sousVue', vue: 'formulaire' }, { type: 'ecran', ecran: 'aide', reset: false });
    expect(e.ecran).toBe('aide');
  });
});

describe('menus', () => {
  it('ne sont jamais ouverts ensemble', () => {
    const e = suite(depart(), { type: 'basculerMenuPrincipal' }, { type: 'basculerMenuPlus' });
    expect([e.menuPrincipal, e.menuPlus]).toEqual([false, true]);
    const f = suite(e, { type: 'basculerMenuPrincipal' });
    expect([f.menuPrincipal, f.menuPlus]).toEqual([true, false]);
    expect(suite(f, { type: 'fermerMenus' })).toMatchObject({ menuPrincipal: false, menuPlus: false });
  });
});

it('afficherAccueil garde l’historique et oublie le formulaire', () => {
  const e = suite(depart(), { type: 'module', moduleId: 'module2' }, { type: 'sousVue', vue: 'formulaire' }, { type: 'modifie', valeur: true });
  const apres = suite(e, { type: 'afficherAccueil' });
  expect(apres.ecran).toBe('accueil');
  expect(apres.historique).toEqual(e.historique);
  expect(apres).toMatchObject({ sousVue: 'liste', modifie: false, enAttente: null });
  expect(apres.arrivee.numero).toBe(e.arrivee.numero + 1);
});

describe('ecranPermis', () => {
  it.each([
    ['proprietaire', ['parametres', 'equipe', 'journal']],
    ['gestionnaire', ['journal']],
    ['operateur', []],
    ['lecteur', []],
    ['inconnu', []],
  ] as const)('%s ouvre %j parmi les écrans protégés', (role, permis) => {
    const p = permissionsRole(role);
    const ouverts = (['parametres', 'equipe', 'journal'] as const).filter((e) => ecranPermis(e, p, false));
    expect(ouverts).toEqual(permis);
    for (const libre of ['accueil', 'module', 'formation', 'aide', 'apropos'] as const) {
      expect(ecranPermis(libre, p, false)).toBe(true);
    }
  });

  it('le mode collaborateur ferme les trois écrans protégés, même au propriétaire', () => {
    const p = permissionsRole('proprietaire');
    expect(['parametres', 'equipe', 'journal'].filter((e) => ecranPermis(e as 'journal', p, true))).toEqual([]);
  });
});
