/**
 * The training screen: progress of the signed-in learner, one card per
 * module with practice and evaluation, the quiz, and the titles earned.
 */
import { useEffect, useState } from 'preact/hooks';
import '../../assets/formation.css';
import { texteErreur } from '../host/bridge';
import { IDENTITE, type DefinitionModule } from '../records/catalogue';
import type { Contexte } from '../records/contexte';
import type { DonneesTitre } from '../documents/titre';
import { DialogueTitre, type ExporterTitre } from './DialogueTitre';
import { compterFichesFormation, enregistrerTentative, estReussi, lireProgressions, SEUIL_REUSSITE, type ProgressionLue } from './progression';
import { corriger, NOMBRE_QUESTIONS, questionsModule, type Reponses } from './quiz';
import { QuizFormation } from './QuizFormation';
import { donneesCertificat, donneesDiplome } from './titres';

export const MESSAGE_REPONSES_MANQUANTES = "Répondez à l'ensemble des 5 questions avant de valider votre évaluation.";

export function messageEvaluation(module: DefinitionModule, score: number, bonnes: number): string {
  return score >= SEUIL_REUSSITE
    ? `Évaluation réussie pour « ${module.nom} » : ${String(score)}/20 (${String(bonnes)}/${String(NOMBRE_QUESTIONS)} bonnes réponses). Certificat officiel débloqué !`
    : `Note obtenue : ${String(score)}/20 (${String(bonnes)}/${String(NOMBRE_QUESTIONS)}). Le seuil requis est de ${String(SEUIL_REUSSITE)}/20 — relisez le guide et réessayez.`;
}

export interface ProprietesEcranFormation {
  ctx: Contexte;
  modules: readonly DefinitionModule[];
  /** The signed-in account's full name. */
  apprenant: string;
  onDemarrerPratique: (moduleId: string) => void;
  exporterTitre?: ExporterTitre;
}

interface QuizOuvert {
  moduleId: string;
  reponses: Reponses;
}

function Badge({ progression }: { progression: ProgressionLue | undefined }) {
  if (progression?.note === undefined) return <span class="kestor-badge kestor-badge-formation-orange">À commencer</span>;
  if (estReussi(progression)) return <span class="kestor-badge kestor-badge-formation-vert">Réussi</span>;
  return <span class="kestor-badge kestor-badge-formation-orange">À reprendre</span>;
}

export function EcranFormation({ ctx, modules, apprenant, onDemarrerPratique, exporterTitre }: ProprietesEcranFormation) {
  const [progressions, setProgressions] = useState<Record<string, ProgressionLue>>({});
  const [fiches, setFiches] = useState<Record<string, number>>({});
  const [message, setMessage] = useState<string | null>(null);
  const [quiz, setQuiz] = useState<QuizOuvert | null>(null);
  const [titre, setTitre] = useState<DonneesTitre | null>(null);
  const [notation, setNotation] = useState(false);

  useEffect(() => {
    let actif = true;
    setProgressions({});
    // Each read stands alone: what could be read is shown, nothing is retried.
    lireProgressions(ctx, apprenant).then(
      (p) => {
        if (actif) setProgressions(p);
      },
      () => undefined,
    );
    compterFichesFormation(ctx, modules).then(
      (n) => {
        if (actif) setFiches(n);
      },
      () => undefined,
    );
    return () => {
      actif = false;
    };
  }, [ctx, apprenant, modules]);

  const reussis = modules.filter((m) => estReussi(progressions[m.id])).length;
  const tousReussis = modules.length > 0 && reussis === modules.length;
  const moduleQuiz = quiz === null ? undefined : modules.find((m) => m.id === quiz.moduleId);

  const noter = async () => {
    if (quiz === null || moduleQuiz === undefined || notation) return;
    const correction = corriger(questionsModule(moduleQuiz), quiz.reponses);
    if (!correction.complet) {
      setMessage(MESSAGE_REPONSES_MANQUANTES);
      return;
    }
    setNotation(true);
    try {
      const record = await enregistrerTentative(ctx, apprenant, moduleQuiz.id, correction.score);
      setProgressions((p) => ({ ...p, [moduleQuiz.id]: record }));
      setMessage(messageEvaluation(moduleQuiz, correction.score, correction.bonnes));
      setQuiz(null);
    } catch (e) {
      // Nothing was stored: the quiz stays open with its answers.
      setMessage(`Enregistrement de la note impossible : ${texteErreur(e)}`);
    } finally {
      setNotation(false);
    }
  };

  return (
    <section class="kestor-carte kestor-formation" data-testid="ecran-formation">
      <h2>{`Formation officielle — ${IDENTITE.nom}`}</h2>
      <p class="kestor-formation-progression" data-testid="progression-formation">
        Apprenant : <strong>{apprenant}</strong> · Progression :{' '}
        <strong>{`${String(reussis)} module(s) réussi(s) sur ${String(modules.length)}`}</strong>{' '}
        {`(seuil de réussite : ${String(SEUIL_REUSSITE)}/20).`}
      </p>
      {message !== null && (
        <div class="kestor-message kestor-formation-message" role="status" data-testid="message-formation">
          <span>{message}</span>
          <button
            type="button"
            class="kestor-bouton"
            onClick={() => {
              setMessage(null);
            }}
          >
            Fermer
          </button>
        </div>
      )}
      {quiz !== null && moduleQuiz !== undefined && (
        <QuizFormation
          module={moduleQuiz}
          questions={questionsModule(moduleQuiz)}
          reponses={quiz.reponses}
          occupe={notation}
          onChoix={(questionId, option) => {
            setQuiz((q) => (q === null ? q : { ...q, reponses: { ...q.reponses, [questionId]: option } }));
          }}
          onAnnuler={() => {
            setQuiz(null);
          }}
          onSoumettre={() => void noter()}
        />
      )}
      <div class="kestor-formation-modules">
        {modules.map((m) => {
          const p = progressions[m.id];
          return (
            <article key={m.id} class="kestor-carte kestor-carte-interne kestor-formation-module" data-testid={`carte-formation-${m.id}`}>
              <div class="kestor-formation-module-tete">
                <strong>{m.nom}</strong>
                <Badge progression={p} />
              </div>
              <p class="kestor-formation-ligne">
                {`Exercice guidé sur « ${m.objetCentral} » · Fiches d'entraînement créées : `}
                <strong data-testid={`fiches-formation-${m.id}`}>{String(fiches[m.id] ?? 0)}</strong>
                {' · Note : '}
                <strong data-testid={`note-formation-${m.id}`}>{p?.note === undefined ? 'À évaluer' : `${String(p.note)}/20`}</strong>
              </p>
              <div class="kestor-actions">
                <button
                  type="button"
                  class="kestor-bouton kestor-bouton-primaire"
                  data-testid={`pratiquer-${m.id}`}
                  onClick={() => {
                    onDemarrerPratique(m.id);
                  }}
                >
                  S'entraîner en mode formation
                </button>
                <button
                  type="button"
                  class="kestor-bouton"
                  data-testid={`evaluer-${m.id}`}
                  onClick={() => {
                    setQuiz({ moduleId: m.id, reponses: {} });
                    setMessage(null);
                  }}
                >
                  Passer l'évaluation (/20)
                </button>
                {estReussi(p) && (
                  <button
                    type="button"
                    class="kestor-bouton"
                    data-testid={`certificat-${m.id}`}
                    onClick={() => {
                      setTitre(donneesCertificat(m, p, ctx.maintenant()));
                    }}
                  >
                    Certificat officiel
                  </button>
                )}
              </div>
            </article>
          );
        })}
      </div>
      {tousReussis && (
        <article class="kestor-carte kestor-carte-interne kestor-formation-diplome" data-testid="carte-diplome">
          <strong>Diplôme officiel KESTOR de fin de formation acquis</strong>
          <p>{`Tous les ${String(modules.length)} modules ont atteint le seuil de ${String(SEUIL_REUSSITE)}/20.`}</p>
          <button
            type="button"
            class="kestor-bouton kestor-bouton-primaire"
            data-testid="ouvrir-diplome"
            onClick={() => {
              setTitre(donneesDiplome(ctx.maintenant()));
            }}
          >
            Ouvrir le diplôme officiel KESTOR
          </button>
        </article>
      )}
      {titre !== null && (
        <DialogueTitre
          titre={titre}
          apprenant={apprenant}
          onMessage={setMessage}
          onFermer={() => {
            setTitre(null);
          }}
          {...(exporterTitre === undefined ? {} : { exporter: exporterTitre })}
        />
      )}
    </section>
  );
}
