/**
 * What the menus and bars offer and how they reach it. Permission gating is
 * the same everywhere: `parametres`, `equipe` and `journal` need their
 * permission and never appear in collaborator mode.
 */
import { MODULES, moduleParId, type DefinitionModule } from '../records/catalogue';
import type { Permissions } from '../records/roles';
import type { NomEcran } from './ecrans';
import { ecranPermis } from './navigation';

/** What every menu and bar needs to draw its entries and act. */
export interface ProprietesNavigation {
  ecran: NomEcran;
  /** Id of the module shown on `module` (already resolved against the catalogue). */
  moduleActif: string;
  permissions: Permissions;
  modeCollaborateur: boolean;
  allerModule: (moduleId: string) => void;
  allerEcran: (ecran: NomEcran, reset?: boolean) => void;
}

export interface LienEcran {
  ecran: NomEcran;
  libelle: string;
  icone: string;
  /** Goes there with the history emptied. */
  reset?: boolean;
}

/** The module shown for an id: the first module when the id is unknown. */
export function moduleAffiche(moduleId: string): DefinitionModule {
  return moduleParId(moduleId) ?? (MODULES[0] as DefinitionModule);
}

/** The entries the account may use, in the order given. */
export function liensPermis(liens: readonly LienEcran[], navigation: ProprietesNavigation): LienEcran[] {
  return liens.filter((l) => ecranPermis(l.ecran, navigation.permissions, navigation.modeCollaborateur));
}

/** Whether a screen entry is the current one. */
export function estEcranActif(navigation: ProprietesNavigation, ecran: NomEcran): boolean {
  return navigation.ecran === ecran;
}

/** Whether a module entry is the current one (only on `module`). */
export function estModuleActif(navigation: ProprietesNavigation, moduleId: string): boolean {
  return navigation.ecran === 'module' && navigation.moduleActif === moduleId;
}

export const LIENS_MENU_PRINCIPAL: readonly LienEcran[] = [
  { ecran: 'parametres', libelle: 'Paramètres', icone: 'parametres' },
  { ecran: 'equipe', libelle: 'Équipe & Wi-Fi', icone: 'equipe' },
  { ecran: 'journal', libelle: 'Journal SHA-256', icone: 'journal' },
  { ecran: 'formation', libelle: 'Formation', icone: 'formation' },
  { ecran: 'aide', libelle: 'Aide interactive', icone: 'aide' },
  { ecran: 'apropos', libelle: 'À propos', icone: 'info' },
];

export const LIENS_MENU_PLUS: readonly LienEcran[] = [
  { ecran: 'accueil', libelle: 'Tableau de bord', icone: 'accueil', reset: true },
  { ecran: 'parametres', libelle: 'Paramètres', icone: 'parametres' },
  { ecran: 'equipe', libelle: 'Équipe & Wi-Fi', icone: 'equipe' },
  { ecran: 'journal', libelle: 'Audit SHA-256', icone: 'journal' },
  { ecran: 'formation', libelle: 'Formation', icone: 'formation' },
  { ecran: 'aide', libelle: 'Aide', icone: 'aide' },
  { ecran: 'apropos', libelle: 'À propos', icone: 'info' },
];

/** Side bar entries after the modules; it has no settings entry. */
export const LIENS_BARRE_LATERALE: readonly LienEcran[] = [
  { ecran: 'equipe', libelle: 'Équipe', icone: 'equipe' },
  { ecran: 'journal', libelle: 'Audit', icone: 'journal' },
  { ecran: 'formation', libelle: 'Formation', icone: 'formation' },
  { ecran: 'aide', libelle: 'Aide', icone: 'aide' },
  { ecran: 'apropos', libelle: 'À propos', icone: 'info' },
];

/** Modules of the bottom bar; the others sit in the Plus menu. */
export const MODULES_BARRE_BAS = 3;
