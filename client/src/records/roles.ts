/** Account roles and the permissions derived from them. */

export type Role = 'proprietaire' | 'gestionnaire' | 'operateur' | 'lecteur';

export interface Permissions {
  /** Create and edit records, import. */
  peutEcrire: boolean;
  /** Delete records. */
  peutSupprimer: boolean;
  /** Screen `equipe`. */
  peutGererEquipe: boolean;
  /** Screen `parametres` and the header settings button. */
  peutGererParametres: boolean;
  /** Screen `journal`. */
  peutVoirAudit: boolean;
}

interface DefinitionRole {
  libelle: string;
  libelleSelection: string | null;
  permissions: Readonly<Permissions>;
}

const ROLES: Readonly<Record<Role, DefinitionRole>> = {
  proprietaire: {
    libelle: 'Propriétaire',
    libelleSelection: null,
    permissions: {
      peutEcrire: true,
      peutSupprimer: true,
      peutGererEquipe: true,
      peutGererParametres: true,
      peutVoirAudit: true,
    },
  },
  gestionnaire: {
    libelle: 'Gestionnaire',
    libelleSelection: 'Gestionnaire (écriture + suppression + audit)',
    permissions: {
      peutEcrire: true,
      peutSupprimer: true,
      peutGererEquipe: false,
      peutGererParametres: false,
      peutVoirAudit: true,
    },
  },
  operateur: {
    libelle: 'Opérateur',
    libelleSelection: 'Opérateur (saisie, sans suppression)',
    permissions: {
      peutEcrire: true,
      peutSupprimer: false,
      peutGererEquipe: false,
      peutGererParametres: false,
      peutVoirAudit: false,
    },
  },
  lecteur: {
    libelle: 'Lecteur',
    libelleSelection: 'Lecteur (consultation seule)',
    permissions: {
      peutEcrire: false,
      peutSupprimer: false,
      peutGererEquipe: false,
      peutGererParametres: false,
      peutVoirAudit: false,
    },
  },
};

/** Roles the team screen may give, in the order of its select. */
export const ROLES_ATTRIBUABLES: readonly Role[] = ['gestionnaire', 'operateur', 'lecteur'];

/** Any other or missing role value counts as `lecteur`. */
export function normaliserRole(role: unknown): Role {
  return typeof role === 'string' && Object.hasOwn(ROLES, role) ? (role as Role) : 'lecteur';
}

export function permissionsRole(role: unknown): Permissions {
  return { ...ROLES[normaliserRole(role)].permissions };
}

export function libelleRole(role: unknown): string {
  return ROLES[normaliserRole(role)].libelle;
}

/** Label in the role select; the owner role is never offered there and keeps its plain label. */
export function libelleSelectionRole(role: unknown): string {
  const definition = ROLES[normaliserRole(role)];
  return definition.libelleSelection ?? definition.libelle;
}
