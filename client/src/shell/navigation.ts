/**
 * Navigation state of the frame as a pure reducer: current screen and
 * module, history, the module's sub-view and dirty flag, the pending
 * (guarded) navigation and the two menus. Side effects of an arrival
 * (scroll, recount, journal load) are keyed on `arrivee`, which every
 * completed navigation renews.
 */
import type { Permissions } from '../records/roles';
import type { NomEcran } from './ecrans';

export interface EntreeNavigation {
  ecran: NomEcran;
  moduleId?: string;
  sousRubrique?: string;
}

/** Most entries kept; a push beyond drops the oldest. */
export const MAX_HISTORIQUE = 40;

export type SousVueModule = 'liste' | 'formulaire' | 'fiche';

/** A navigation that input protection may defer. */
export type ActionGardee =
  | { type: 'module'; moduleId: string }
  | { type: 'ecran'; ecran: NomEcran; reset: boolean }
  /** The training banner's button: training mode off, the module screen starts again from its list. */
  | { type: 'quitterFormation' };

export interface Arrivee {
  ecran: NomEcran;
  /** Renewed by every completed navigation, so effects run once per arrival. */
  numero: number;
  parRetour: boolean;
}

export interface EtatNavigation {
  ecran: NomEcran;
  moduleId: string;
  sousRubrique?: string;
  historique: EntreeNavigation[];
  sousVue: SousVueModule;
  /** The module's form holds unsaved changes. */
  modifie: boolean;
  /** Training mode: on from practice until the banner's button. */
  formation: boolean;
  enAttente: ActionGardee | null;
  menuPrincipal: boolean;
  menuPlus: boolean;
  arrivee: Arrivee;
}

export type ActionNavigation =
  | ActionGardee
  | { type: 'retour' }
  | { type: 'afficherAccueil' }
  | { type: 'confirmerAttente' }
  | { type: 'annulerAttente' }
  | { type: 'basculerMenuPrincipal' }
  | { type: 'basculerMenuPlus' }
  | { type: 'fermerMenus' }
  | { type: 'modifie'; valeur: boolean }
  | { type: 'sousVue'; vue: SousVueModule }
  | { type: 'entrainer'; moduleId: string };

export function etatInitial(moduleId: string): EtatNavigation {
  return {
    ecran: 'accueil',
    moduleId,
    historique: [],
    sousVue: 'liste',
    modifie: false,
    formation: false,
    enAttente: null,
    menuPrincipal: false,
    menuPlus: false,
    arrivee: { ecran: 'accueil', numero: 0, parRetour: false },
  };
}

/** Equal when screen, module and sub-section are equal, an absent value counting as "". */
export function entreesEgales(a: EntreeNavigation, b: EntreeNavigation): boolean {
  return (
    a.ecran === b.ecran &&
    (a.moduleId ?? '') === (b.moduleId ?? '') &&
    (a.sousRubrique ?? '') === (b.sousRubrique ?? '')
  );
}

/** The entry of what is shown now: the screen and, on `module`, the module. */
export function entreeCourante(etat: EtatNavigation): EntreeNavigation {
  const entree: EntreeNavigation = { ecran: etat.ecran };
  if (etat.ecran === 'module') entree.moduleId = etat.moduleId;
  if (etat.sousRubrique !== undefined) entree.sousRubrique = etat.sousRubrique;
  return entree;
}

/** Pushes the current entry unless it equals the target; keeps the newest 40. */
export function empiler(
  historique: readonly EntreeNavigation[],
  courante: EntreeNavigation,
  cible: EntreeNavigation,
): EntreeNavigation[] {
  if (entreesEgales(courante, cible)) return [...historique];
  return [...historique, courante].slice(-MAX_HISTORIQUE);
}

/** Screens that need a permission, and collaborator mode never shows. */
const PERMISSION_ECRAN: Partial<Record<NomEcran, keyof Permissions>> = {
  equipe: 'peutGererEquipe',
  journal: 'peutVoirAudit',
  parametres: 'peutGererParametres',
};

export function ecranPermis(ecran: NomEcran, permissions: Permissions, modeCollaborateur: boolean): boolean {
  const permission = PERMISSION_ECRAN[ecran];
  if (permission === undefined) return true;
  return !modeCollaborateur && permissions[permission];
}

/** The state without a current sub-section: every navigation leaves it. */
function sansSousRubrique(etat: EtatNavigation): EtatNavigation {
  const copie = { ...etat };
  delete copie.sousRubrique;
  return copie;
}

function arriver(etat: EtatNavigation, ecran: NomEcran, parRetour: boolean): Arrivee {
  return { ecran, numero: etat.arrivee.numero + 1, parRetour };
}

/** What leaving the module's form resets: its sub-view and dirty flag, a pending question, both menus. */
const FORMULAIRE_QUITTE = { modifie: false, sousVue: 'liste', enAttente: null, menuPrincipal: false, menuPlus: false } as const;

/** Runs a navigation without input protection. */
function executer(etat: EtatNavigation, action: ActionGardee): EtatNavigation {
  const courante = entreeCourante(etat);
  if (action.type === 'quitterFormation') return { ...etat, ...FORMULAIRE_QUITTE, formation: false };
  if (action.type === 'module') {
    const cible: EntreeNavigation = { ecran: 'module', moduleId: action.moduleId };
    return {
      ...sansSousRubrique(etat),
      ...FORMULAIRE_QUITTE,
      historique: empiler(etat.historique, courante, cible),
      ecran: 'module',
      moduleId: action.moduleId,
      arrivee: arriver(etat, 'module', false),
    };
  }
  const cible: EntreeNavigation = { ecran: action.ecran };
  const vider = action.reset || action.ecran === 'accueil';
  return {
    ...sansSousRubrique(etat),
    ...FORMULAIRE_QUITTE,
    historique: vider ? [] : empiler(etat.historique, courante, cible),
    ecran: action.ecran,
    arrivee: arriver(etat, action.ecran, false),
  };
}

/** Guarded run: a dirty module form defers the navigation until the user decides. */
function gardee(etat: EtatNavigation, action: ActionGardee): EtatNavigation {
  if (etat.ecran === 'module' && etat.modifie) {
    return { ...etat, enAttente: action, menuPrincipal: false, menuPlus: false };
  }
  return executer(etat, action);
}

/**
 * Last step of Back: pops the history, or with an empty history leaves a
 * sub-section, or goes home. On `accueil` with nothing to pop nothing changes.
 * The sub-view and dirty flag stay: the module screen already answered.
 */
function depiler(etat: EtatNavigation): EtatNavigation {
  let cible: EntreeNavigation | undefined = etat.historique.at(-1);
  let historique = etat.historique.slice(0, -1);
  if (cible === undefined) {
    historique = [];
    if (etat.sousRubrique !== undefined && etat.sousRubrique !== '') {
      cible = { ecran: etat.ecran, moduleId: etat.moduleId };
    } else if (etat.ecran !== 'accueil') {
      cible = { ecran: 'accueil' };
    } else {
      return etat;
    }
  }
  const suivant: EtatNavigation = {
    ...sansSousRubrique(etat),
    historique,
    ecran: cible.ecran,
    moduleId: cible.ecran === 'module' && cible.moduleId !== undefined ? cible.moduleId : etat.moduleId,
    arrivee: arriver(etat, cible.ecran, true),
  };
  if (cible.sousRubrique !== undefined) suivant.sousRubrique = cible.sousRubrique;
  return suivant;
}

/** Whether the history step of Back would change anything. */
export function retourPossible(etat: EtatNavigation): boolean {
  return etat.historique.length > 0 || (etat.sousRubrique ?? '') !== '' || etat.ecran !== 'accueil';
}

/**
 * Home after an unlock or the owner's creation: the history is kept as it
 * was; whatever form was open is gone with the frame.
 */
function afficherAccueil(etat: EtatNavigation): EtatNavigation {
  return { ...sansSousRubrique(etat), ...FORMULAIRE_QUITTE, ecran: 'accueil', arrivee: arriver(etat, 'accueil', false) };
}

/**
 * Practice asked from a module's form: training mode on and that module
 * selected, with no history entry and no question — the module screen
 * reopens in training mode and the form's input stays in its operational draft.
 */
function entrainer(etat: EtatNavigation, moduleId: string): EtatNavigation {
  return {
    ...sansSousRubrique(etat),
    ...FORMULAIRE_QUITTE,
    ecran: 'module',
    moduleId,
    formation: true,
    arrivee: etat.ecran === 'module' ? etat.arrivee : arriver(etat, 'module', false),
  };
}

export function reduireNavigation(etat: EtatNavigation, action: ActionNavigation): EtatNavigation {
  switch (action.type) {
    case 'module':
    case 'ecran':
    case 'quitterFormation':
      return gardee(etat, action);
    case 'retour':
      return depiler(etat);
    case 'afficherAccueil':
      return afficherAccueil(etat);
    case 'confirmerAttente':
      return etat.enAttente === null ? etat : executer({ ...etat, modifie: false }, etat.enAttente);
    case 'annulerAttente':
      return { ...etat, enAttente: null };
    case 'basculerMenuPrincipal':
      return { ...etat, menuPrincipal: !etat.menuPrincipal, menuPlus: false };
    case 'basculerMenuPlus':
      return { ...etat, menuPlus: !etat.menuPlus, menuPrincipal: false };
    case 'fermerMenus':
      return etat.menuPrincipal || etat.menuPlus ? { ...etat, menuPrincipal: false, menuPlus: false } : etat;
    case 'modifie':
      return etat.modifie === action.valeur ? etat : { ...etat, modifie: action.valeur };
    case 'sousVue':
      return etat.sousVue === action.vue ? etat : { ...etat, sousVue: action.vue };
    case 'entrainer':
      return entrainer(etat, action.moduleId);
  }
}
