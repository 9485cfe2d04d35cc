/** The evaluation form of one module: five questions, one choice each. */
import { useEffect, useRef } from 'preact/hooks';
import type { DefinitionModule } from '../records/catalogue';
import { NOMBRE_QUESTIONS, type Question, type Reponses } from './quiz';

export interface ProprietesQuiz {
  module: DefinitionModule;
  questions: readonly Question[];
  reponses: Reponses;
  occupe: boolean;
  onChoix: (questionId: string, option: number) => void;
  onAnnuler: () => void;
  onSoumettre: () => void;
}

export function QuizFormation({ module, questions, reponses, occupe, onChoix, onAnnuler, onSoumettre }: ProprietesQuiz) {
  const formulaire = useRef<HTMLFormElement>(null);
  // The quiz opens above the cards: bring it into view from the card that asked for it.
  useEffect(() => {
    const f = formulaire.current;
    if (f !== null && typeof f.scrollIntoView === 'function') f.scrollIntoView({ block: 'start' });
  }, [module.id]);
  return (
    <form
      ref={formulaire}
      class="kestor-carte kestor-carte-interne kestor-formation-quiz"
      data-testid="quiz-formation"
      noValidate
      onSubmit={(e) => {
        e.preventDefault();
        onSoumettre();
      }}
    >
      <h3>{`Évaluation vérifiée — ${module.nom} (notée sur 20)`}</h3>
      {questions.map((q, i) => (
        <fieldset key={q.id} class="kestor-formation-question" data-testid={`question-${q.id}`}>
          <legend>{`Question ${String(i + 1)}/${String(NOMBRE_QUESTIONS)} — ${q.enonce}`}</legend>
          {q.options.map((option, j) => (
            <label key={j} class="kestor-formation-option">
              <input
                type="radio"
                name={`quiz-${module.id}-${q.id}`}
                value={String(j)}
                checked={reponses[q.id] === j}
                onChange={() => {
                  onChoix(q.id, j);
                }}
              />
              <span>{option}</span>
            </label>
          ))}
        </fieldset>
      ))}
      <div class="kestor-actions">
        <button type="button" class="kestor-bouton" onClick={onAnnuler}>
          Annuler
        </button>
        <button type="submit" class="kestor-bouton kestor-bouton-primaire" data-testid="soumettre-quiz-formation" disabled={occupe}>
          Corriger et noter (/20)
        </button>
      </div>
    </form>
  );
}
