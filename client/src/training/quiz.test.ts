import { describe, expect, it } from 'vitest';
import { MODULES, type DefinitionModule } from '../records/catalogue';
import { corriger, questionsModule, type Reponses } from './quiz';

const BONNES: Reponses = { q1: 0, q2: 1, q3: 1, q4: 0, q5: 1 };

describe('questionsModule', () => {
  it.each(MODULES.map((m) => [m.id, m] as const))('%s : cinq questions tirées du catalogue', (_id, m) => {
    const q = questionsModule(m);
    expect(q.map((x) => x.id)).toEqual(['q1', 'q2', 'q3', 'q4', 'q5']);
    expect(q[0]?.enonce).toBe(`Quel objet métier principal gère le module « ${m.nom} » ?`);
    expect(q[0]?.options[0]).toBe(m.objetCentral);
    expect(q[1]?.enonce).toBe(`Lequel de ces champs appartient au formulaire du module « ${m.nom} » ?`);
    expect(q[1]?.options[1]).toBe(m.champs.find((c) => c.obligatoire)?.libelle);
    expect(q[2]?.options[1]).toBe(m.documents[0]?.nom);
    // The right option of each question is the one the marking expects.
    expect(Object.fromEntries(q.map((x) => [x.id, x.bonne]))).toEqual(BONNES);
  });

  it('sans champ obligatoire, sans champ ni document : les textes de repli', () => {
    const base = MODULES[0] as DefinitionModule;
    const sansObligatoire = { ...base, champs: base.champs.map((c) => ({ ...c, obligatoire: false })) };
    expect(questionsModule(sansObligatoire)[1]?.options[1]).toBe(base.champs[0]?.libelle);
    const vide = { ...base, nom: 'Essai', champs: [], documents: [] };
    const q = questionsModule(vide);
    expect(q[1]?.options).toEqual(['Clé API distante', 'Référence', 'Mot de passe serveur']);
    expect(q[2]?.options).toEqual(['Aucun document', 'Document Essai A4', 'Une page web externe']);
  });
});

describe('corriger', () => {
  const questions = questionsModule(MODULES[0] as DefinitionModule);
  it.each([
    { nom: 'tout juste', reponses: BONNES, bonnes: 5, score: 20 },
    { nom: 'quatre justes', reponses: { ...BONNES, q5: 0 }, bonnes: 4, score: 16 },
    { nom: 'trois justes', reponses: { ...BONNES, q4: 2, q5: 0 }, bonnes: 3, score: 12 },
    { nom: 'tout faux', reponses: { q1: 1, q2: 0, q3: 2, q4: 1, q5: 2 }, bonnes: 0, score: 0 },
  ])('$nom → $score/20', ({ reponses, bonnes, score }) => {
    expect(corriger(questions, reponses)).toEqual({ complet: true, bonnes, score });
  });

  it.each([
    { nom: 'une question sans réponse', reponses: { q1: 0, q2: 1, q3: 1, q4: 0 } },
    { nom: 'aucune réponse', reponses: {} },
    { nom: 'un choix hors des options', reponses: { ...BONNES, q3: 3 } },
  ])('incomplet : $nom', ({ reponses }) => {
    expect(corriger(questions, reponses)).toEqual({ complet: false });
  });
});
