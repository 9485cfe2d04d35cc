/**
 * The five-question evaluation of a module, built from its catalogue entry,
 * and the marking of a set of answers.
 */
import type { DefinitionModule } from '../records/catalogue';

export const NOMBRE_QUESTIONS = 5;
/** Each right answer is worth this much out of 20. */
export const POINTS_PAR_BONNE_REPONSE = 4;

export interface Question {
  id: string;
  enonce: string;
  /** Shown in this order. */
  options: readonly [string, string, string];
  /** Index of the right option. */
  bonne: number;
}

function libelleChampQuiz(module: DefinitionModule): string {
  return (module.champs.find((c) => c.obligatoire) ?? module.champs[0])?.libelle ?? 'Référence';
}

export function questionsModule(module: DefinitionModule): Question[] {
  return [
    {
      id: 'q1',
      enonce: `Quel objet métier principal gère le module « ${module.nom} » ?`,
      options: [module.objetCentral, 'Un compte cloud distant', "Un réglage d'imprimante système"],
      bonne: 0,
    },
    {
      id: 'q2',
      enonce: `Lequel de ces champs appartient au formulaire du module « ${module.nom} » ?`,
      options: ['Clé API distante', libelleChampQuiz(module), 'Mot de passe serveur'],
      bonne: 1,
    },
    {
      id: 'q3',
      enonce: 'Quel document officiel ce module permet-il d\'éditer ?',
      options: ['Aucun document', module.documents[0]?.nom ?? `Document ${module.nom} A4`, 'Une page web externe'],
      bonne: 1,
    },
    {
      id: 'q4',
      enonce: 'Où sont enregistrées vos données saisies en mode formation ?',
      options: [
        "Dans un espace d'entraînement isolé qui ne modifie jamais les données réelles",
        "Elles remplacent définitivement les données réelles de l'entreprise",
        'Sur un serveur externe sur Internet',
      ],
      bonne: 0,
    },
    {
      id: 'q5',
      enonce: 'Comment utiliser l\'application sur le terrain en cas de coupure ou de saisie papier ?',
      options: [
        'Attendre une connexion Internet obligatoire',
        "Imprimer une Fiche vierge depuis la liste puis reporter sans doublon dans l'application",
        'Supprimer la base locale avant chaque saisie',
      ],
      bonne: 1,
    },
  ];
}

/** Chosen option index per question id. */
export type Reponses = Readonly<Record<string, number>>;

export type Correction = { complet: false } | { complet: true; bonnes: number; score: number };

/** Null-safe marking: an unanswered question (or an index outside the options) leaves the quiz incomplete. */
export function corriger(questions: readonly Question[], reponses: Reponses): Correction {
  let bonnes = 0;
  for (const q of questions) {
    const choix = reponses[q.id];
    if (choix === undefined || !Number.isInteger(choix) || choix < 0 || choix >= q.options.length) return { complet: false };
    if (choix === q.bonne) bonnes += 1;
  }
  return { complet: true, bonnes, score: POINTS_PAR_BONNE_REPONSE * bonnes };
}
