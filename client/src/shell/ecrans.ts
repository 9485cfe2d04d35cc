/**
 * The screen registry: every screen of the frame with its navigation
 * contract. The frame reads `titreDefaut` and the three `afficher…` flags;
 * the other fields document where each screen is entered from and what Back
 * and Close do, and travel with the table.
 */

export type NomEcran = 'accueil' | 'module' | 'parametres' | 'equipe' | 'journal' | 'formation' | 'aide' | 'apropos';

export interface DefinitionEcran {
  ecran: NomEcran;
  role: 'racine' | 'module_principal' | 'secondaire';
  titreDefaut: string;
  estSecondaire: boolean;
  pointsEntree: readonly string[];
  destinationsSortie: readonly string[];
  comportementRetour: string;
  comportementFermer: string;
  protectionSaisie: boolean;
  barresRequises: readonly string[];
  afficherBarreContextuelle: boolean;
  afficherBarreInferieure: boolean;
  afficherBoutonAccueil: boolean;
}

function secondaire(
  ecran: NomEcran,
  titreDefaut: string,
  pointsEntree: readonly string[],
  destinationsSortie: readonly string[] = ['precedent', 'accueil'],
  comportementRetour = "Dépile l'historique réel",
): DefinitionEcran {
  return {
    ecran,
    role: 'secondaire',
    titreDefaut,
    estSecondaire: true,
    pointsEntree,
    destinationsSortie,
    comportementRetour,
    comportementFermer: "Revient à l'écran précédent",
    protectionSaisie: false,
    barresRequises: ['superieure', 'contextuelle'],
    afficherBarreContextuelle: true,
    afficherBarreInferieure: false,
    afficherBoutonAccueil: true,
  };
}

export const ECRANS: Readonly<Record<NomEcran, DefinitionEcran>> = {
  accueil: {
    ecran: 'accueil',
    role: 'racine',
    titreDefaut: 'Tableau de bord',
    estSecondaire: false,
    pointsEntree: ['demarrage', 'menu_modules', 'menu_plus', 'bouton_accueil'],
    destinationsSortie: ['module', 'parametres', 'equipe', 'journal', 'formation', 'aide', 'apropos'],
    comportementRetour: 'Aucun bouton Retour fictif à la racine',
    comportementFermer: 'N/A (racine)',
    protectionSaisie: false,
    barresRequises: ['superieure', 'inferieure'],
    afficherBarreContextuelle: false,
    afficherBarreInferieure: true,
    afficherBoutonAccueil: false,
  },
  module: {
    ecran: 'module',
    role: 'module_principal',
    titreDefaut: 'Module métier',
    estSecondaire: false,
    pointsEntree: ['barre_inferieure', 'menu_modules', 'menu_plus', 'accueil'],
    destinationsSortie: ['formulaire', 'fiche', 'apercu_pdf', 'accueil', 'precedent'],
    comportementRetour:
      "Dépile l'historique réel ou ferme la sous-vue (formulaire/fiche/PDF) avec conservation du contexte",
    comportementFermer: 'Ferme la sous-vue active sans perte silencieuse',
    protectionSaisie: true,
    barresRequises: ['superieure', 'inferieure'],
    afficherBarreContextuelle: false,
    afficherBarreInferieure: true,
    afficherBoutonAccueil: true,
  },
  parametres: secondaire(
    'parametres',
    'Paramètres',
    ['menu_modules', 'menu_plus', 'barre_superieure'],
    ['precedent', 'accueil'],
    "Dépile l'historique réel sans perte de contexte",
  ),
  equipe: secondaire('equipe', 'Équipe & Wi-Fi local', ['menu_modules', 'menu_plus']),
  journal: secondaire('journal', "Journal d'audit SHA-256", ['menu_modules', 'menu_plus']),
  formation: secondaire(
    'formation',
    'Formation hors ligne',
    ['menu_modules', 'menu_plus', 'module'],
    ['precedent', 'accueil', 'apercu_pdf'],
  ),
  aide: secondaire('aide', 'Aide interactive', ['menu_modules', 'menu_plus', 'accueil']),
  apropos: secondaire('apropos', 'À propos', ['menu_modules', 'menu_plus']),
};
