import { describe, expect, it } from 'vitest';
import { MODULES, type DefinitionModule } from '../records/catalogue';
import { sauverEnregistrement, supprimerEnregistrements } from '../records/store';
import { baseDeTest, DEBUT_MS } from '../records/testBase';
import {
  compterFichesFormation,
  enregistrerTentative,
  idProgression,
  lireProgressions,
  progressionApres,
  referenceCertificat,
  referenceDiplome,
  type ProgressionLue,
} from './progression';

const [m1, m2] = MODULES as [DefinitionModule, DefinitionModule];
// 28/11/2026 at 05:30 UTC (the same day in West and Central Africa), and a day later.
const JOUR1 = DEBUT_MS;
const JOUR2 = DEBUT_MS + 24 * 3600_000;
const AWA = 'Awa Traoré';

describe('progressionApres (notation et meilleure note)', () => {
  const passe: ProgressionLue = { note: 16, date_reussite: '01/10/2026', date_delivrance: '01/10/2026', reference: 'CERT-PMR-MODULE1-1111' };
  const echoue: ProgressionLue = { note: 8, reference: 'CERT-PMR-MODULE1-2222' };
  const cas: {
    nom: string;
    avant: ProgressionLue | undefined;
    score: number;
    note: number;
    etat: 'reussi' | 'en_cours';
    dates: string | undefined;
    reference: string;
  }[] = [
    { nom: 'premier essai à 0', avant: undefined, score: 0, note: 0, etat: 'en_cours', dates: undefined, reference: referenceCertificat('module1', JOUR1) },
    { nom: 'premier essai à 12 : échoué', avant: undefined, score: 12, note: 12, etat: 'en_cours', dates: undefined, reference: referenceCertificat('module1', JOUR1) },
    { nom: 'premier essai à 16 : réussi', avant: undefined, score: 16, note: 16, etat: 'reussi', dates: '28/11/2026', reference: referenceCertificat('module1', JOUR1) },
    { nom: 'premier essai à 20', avant: undefined, score: 20, note: 20, etat: 'reussi', dates: '28/11/2026', reference: referenceCertificat('module1', JOUR1) },
    { nom: 'réussi à 16 puis 8 : rien ne baisse', avant: passe, score: 8, note: 16, etat: 'reussi', dates: '01/10/2026', reference: 'CERT-PMR-MODULE1-1111' },
    { nom: 'réussi à 16 puis 20 : la note monte, dates gardées', avant: passe, score: 20, note: 20, etat: 'reussi', dates: '01/10/2026', reference: 'CERT-PMR-MODULE1-1111' },
    { nom: 'échoué puis 4 : la note reste 8', avant: echoue, score: 4, note: 8, etat: 'en_cours', dates: undefined, reference: 'CERT-PMR-MODULE1-2222' },
    { nom: 'échoué puis 12 : toujours sous le seuil', avant: echoue, score: 12, note: 12, etat: 'en_cours', dates: undefined, reference: 'CERT-PMR-MODULE1-2222' },
    { nom: 'échoué puis 16 : dates du jour, référence du premier essai', avant: echoue, score: 16, note: 16, etat: 'reussi', dates: '28/11/2026', reference: 'CERT-PMR-MODULE1-2222' },
  ];
  it.each(cas)('$nom', ({ avant, score, note, etat, dates, reference }) => {
    const p = progressionApres(avant, AWA, 'module1', score, JOUR1);
    expect(p).toMatchObject({ id: `${AWA}::module1`, apprenant_id: AWA, module_id: 'module1', note, etat, reference });
    expect(p.date_reussite).toBe(dates);
    expect(p.date_delivrance).toBe(dates);
  });

  it('références : quatre derniers chiffres de l’horloge, complétés par des zéros', () => {
    expect(referenceCertificat('module3', 1_764_307_809_087)).toBe('CERT-PMR-MODULE3-9087');
    expect(referenceCertificat('module1', 42)).toBe('CERT-PMR-MODULE1-0042');
    expect(referenceDiplome(1_764_307_800_123)).toBe('DIPL-PMR-0123');
  });
});

describe('progression stockée', () => {
  it('relit la note précédente dans la transaction : une note lue plus tôt par l’écran ne compte pas', async () => {
    const { ctx, horloge } = await baseDeTest();
    horloge.ms = JOUR1;
    const premier = await enregistrerTentative(ctx, AWA, 'module1', 8);
    expect(premier).toMatchObject({ note: 8, etat: 'en_cours', reference: referenceCertificat('module1', JOUR1) });
    expect(premier.date_reussite).toBeUndefined();

    horloge.ms = JOUR1 + 5;
    await enregistrerTentative(ctx, AWA, 'module1', 16);
    // A later, worse attempt made from a screen that still showed 8.
    horloge.ms = JOUR2;
    const pire = await enregistrerTentative(ctx, AWA, 'module1', 4);
    expect(pire).toMatchObject({ note: 16, etat: 'reussi', date_reussite: '28/11/2026', date_delivrance: '28/11/2026' });
    expect(pire.reference).toBe(referenceCertificat('module1', JOUR1));
    expect(await ctx.db.formation.get(idProgression(AWA, 'module1'))).toEqual(pire);
    expect(await ctx.db.formation.count()).toBe(1);
  });

  it('clé apprenant::module ; la lecture ne garde que l’apprenant et les valeurs bien typées', async () => {
    const { ctx } = await baseDeTest();
    await enregistrerTentative(ctx, AWA, 'module1', 16);
    await enregistrerTentative(ctx, 'Koffi Mensah', 'module1', 20);
    await ctx.db.formation.bulkPut([
      // Damaged or foreign rows: wrong types are dropped member by member.
      { id: `${AWA}::module2`, apprenant_id: AWA, module_id: 'module2', note: '18', date_reussite: 5, reference: 'CERT-X' },
      { id: 'x', apprenant_id: AWA, module_id: 3, note: 20 },
    ]);
    expect(await ctx.db.formation.get('Awa Traoré::module1')).toBeDefined();
    const lues = await lireProgressions(ctx, AWA);
    expect(Object.keys(lues).sort()).toEqual(['module1', 'module2']);
    expect(lues.module1?.note).toBe(16);
    expect(lues.module2).toEqual({ reference: 'CERT-X' });
    // The note of an unreadable record counts as none: the next attempt starts from 0.
    const apres = await enregistrerTentative(ctx, AWA, 'module2', 12);
    expect(apres).toMatchObject({ note: 12, reference: 'CERT-X' });
    expect(await lireProgressions(ctx, 'Inconnu')).toEqual({});
  });

  it('compte les fiches d’entraînement de tous les comptes, pas les fiches réelles', async () => {
    const { ctx } = await baseDeTest();
    await sauverEnregistrement(ctx, m1.table, { nom_client: 'Réel' }, 'proprietaire');
    await sauverEnregistrement(ctx, m1.table, { nom_client: 'Exercice 1' }, 'proprietaire', true);
    const autre = await sauverEnregistrement(ctx, m1.table, { nom_client: 'Exercice 2' }, 'gerant', true);
    await sauverEnregistrement(ctx, m2.table, { code_bande: 'B1' }, 'gerant', true);
    expect(await compterFichesFormation(ctx)).toEqual({ module1: 2, module2: 1, module3: 0, module4: 0, module5: 0 });
    await supprimerEnregistrements(ctx, m1.table, [autre.id], 'gerant');
    expect((await compterFichesFormation(ctx)).module1).toBe(1);
  });
});
