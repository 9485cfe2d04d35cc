import { cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/preact';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { MODULES } from '../records/catalogue';
import { sauverEnregistrement } from '../records/store';
import { baseDeTest, DEBUT_MS } from '../records/testBase';
import type { ExporterTitre } from './DialogueTitre';
import { EcranFormation } from './EcranFormation';
import { enregistrerTentative, referenceCertificat } from './progression';

afterEach(cleanup);

const AWA = 'Awa Traoré';
const NOM1 = MODULES[0]?.nom ?? '';

async function monter(exporterTitre?: ExporterTitre) {
  const base = await baseDeTest();
  const onDemarrerPratique = vi.fn();
  const vue = () =>
    render(
      <EcranFormation
        ctx={base.ctx}
        modules={MODULES}
        apprenant={AWA}
        onDemarrerPratique={onDemarrerPratique}
        {...(exporterTitre === undefined ? {} : { exporterTitre })}
      />,
    );
  return { ...base, onDemarrerPratique, vue };
}

/** Answers the open quiz: `justes` questions right, the others wrong. */
function repondre(justes: number) {
  const bonnes = [0, 1, 1, 0, 1];
  ['q1', 'q2', 'q3', 'q4', 'q5'].forEach((q, i) => {
    const options = within(screen.getByTestId(`question-${q}`)).getAllByRole('radio');
    const bonne = bonnes[i] ?? 0;
    fireEvent.click(options[i < justes ? bonne : (bonne + 1) % 3] as HTMLElement);
  });
}

const message = () => screen.getByTestId('message-formation').querySelector('span')?.textContent;

describe('EcranFormation', () => {
  it('affiche la progression, les cartes et les fiches d’entraînement ; lance la pratique', async () => {
    const { ctx, vue, onDemarrerPratique } = await monter();
    await sauverEnregistrement(ctx, 'ventes_avicoles', { nom_client: 'Exercice' }, 'gerant', true);
    await sauverEnregistrement(ctx, 'ventes_avicoles', { nom_client: 'Réel' }, 'gerant');
    vue();
    expect(screen.getByRole('heading', { level: 2 }).textContent).toBe('Formation officielle — KESTOR Plumora');
    expect(screen.getByTestId('progression-formation').textContent).toBe(
      'Apprenant : Awa Traoré · Progression : 0 module(s) réussi(s) sur 5 (seuil de réussite : 14/20).',
    );
    await waitFor(() => {
      expect(screen.getByTestId('fiches-formation-module1').textContent).toBe('1');
    });
    const carte = screen.getByTestId('carte-formation-module1');
    expect(carte.querySelector('.kestor-formation-ligne')?.textContent).toBe(
      "Exercice guidé sur « Vente avicole » · Fiches d'entraînement créées : 1 · Note : À évaluer",
    );
    expect(within(carte).getByText('À commencer')).toBeTruthy();
    expect(within(carte).queryByText('Certificat officiel')).toBeNull();
    expect(screen.queryByTestId('carte-diplome')).toBeNull();
    fireEvent.click(within(carte).getByText("S'entraîner en mode formation"));
    expect(onDemarrerPratique).toHaveBeenCalledWith('module1');
  });

  it('évaluation : réponses manquantes, réussite à 16, puis 8 qui ne fait pas baisser la note', async () => {
    const { ctx, vue, horloge } = await monter();
    vue();
    fireEvent.click(screen.getByTestId('evaluer-module1'));
    const quiz = screen.getByTestId('quiz-formation');
    expect(quiz.querySelector('h3')?.textContent).toBe(`Évaluation vérifiée — ${NOM1} (notée sur 20)`);
    expect(within(quiz).getAllByRole('group')[0]?.querySelector('legend')?.textContent).toBe(
      `Question 1/5 — Quel objet métier principal gère le module « ${NOM1} » ?`,
    );
    fireEvent.click(within(screen.getByTestId('question-q1')).getAllByRole('radio')[0] as HTMLElement);
    fireEvent.click(screen.getByTestId('soumettre-quiz-formation'));
    expect(message()).toBe("Répondez à l'ensemble des 5 questions avant de valider votre évaluation.");
    expect(screen.getByTestId('quiz-formation')).toBeTruthy();
    expect(await ctx.db.formation.count()).toBe(0);

    repondre(4);
    fireEvent.click(screen.getByTestId('soumettre-quiz-formation'));
    await waitFor(() => {
      expect(message()).toBe(
        `Évaluation réussie pour « ${NOM1} » : 16/20 (4/5 bonnes réponses). Certificat officiel débloqué !`,
      );
    });
    expect(screen.queryByTestId('quiz-formation')).toBeNull();
    const carte = screen.getByTestId('carte-formation-module1');
    expect(screen.getByTestId('note-formation-module1').textContent).toBe('16/20');
    expect(within(carte).getByText('Réussi')).toBeTruthy();
    expect(screen.getByTestId('progression-formation').textContent).toContain('1 module(s) réussi(s) sur 5');

    horloge.ms = DEBUT_MS + 3 * 24 * 3600_000;
    fireEvent.click(screen.getByTestId('evaluer-module1'));
    expect(screen.queryByTestId('message-formation')).toBeNull();
    // The quiz opens with no answer chosen.
    expect(within(screen.getByTestId('quiz-formation')).getAllByRole('radio').filter((r) => (r as HTMLInputElement).checked)).toEqual([]);
    repondre(2);
    fireEvent.click(screen.getByTestId('soumettre-quiz-formation'));
    await waitFor(() => {
      expect(message()).toBe('Note obtenue : 8/20 (2/5). Le seuil requis est de 14/20 — relisez le guide et réessayez.');
    });
    expect(screen.getByTestId('note-formation-module1').textContent).toBe('16/20');
    expect(within(carte).getByText('Réussi')).toBeTruthy();

    // The certificate keeps the first day and the reference of the first evaluation.
    fireEvent.click(screen.getByTestId('certificat-module1'));
    const dialogue = screen.getByRole('dialog', { name: 'Titre officiel KESTOR' });
    expect(within(dialogue).getByTestId('reference-titre').textContent).toBe(referenceCertificat('module1', DEBUT_MS));
    expect(dialogue.textContent).toContain('Réussite : 28/11/2026');
    expect(dialogue.textContent).toContain('Fait à Brazzaville, le 28/11/2026');
    expect(dialogue.textContent).toContain(
      `KESTOR certifie que Awa Traoré a réussi le module « ${NOM1} » de KESTOR Plumora avec la note vérifiée de 16/20.`,
    );
    fireEvent.click(within(dialogue).getByText('Fermer'));
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('échec à 12 : « À reprendre », pas de certificat', async () => {
    const { vue } = await monter();
    vue();
    fireEvent.click(screen.getByTestId('evaluer-module2'));
    repondre(3);
    fireEvent.click(screen.getByTestId('soumettre-quiz-formation'));
    await waitFor(() => {
      expect(message()).toBe('Note obtenue : 12/20 (3/5). Le seuil requis est de 14/20 — relisez le guide et réessayez.');
    });
    const carte = screen.getByTestId('carte-formation-module2');
    expect(within(carte).getByText('À reprendre')).toBeTruthy();
    expect(screen.queryByTestId('certificat-module2')).toBeNull();
  });

  it('diplôme : carte quand les cinq modules sont réussis, nouvelle référence à chaque ouverture', async () => {
    const { ctx, vue, horloge } = await monter();
    for (const m of MODULES.slice(0, 4)) await enregistrerTentative(ctx, AWA, m.id, 16);
    await enregistrerTentative(ctx, AWA, 'module5', 12);
    // Another learner's pass does not count for Awa.
    await enregistrerTentative(ctx, 'Koffi', 'module5', 20);
    const { unmount } = vue();
    await waitFor(() => {
      expect(screen.getByTestId('progression-formation').textContent).toContain('4 module(s) réussi(s) sur 5');
    });
    expect(screen.queryByTestId('carte-diplome')).toBeNull();
    unmount();

    await enregistrerTentative(ctx, AWA, 'module5', 20);
    vue();
    const carte = await screen.findByTestId('carte-diplome');
    expect(carte.textContent).toContain('Diplôme officiel KESTOR de fin de formation acquis');
    expect(carte.textContent).toContain('Tous les 5 modules ont atteint le seuil de 14/20.');
    const references: string[] = [];
    for (const ms of [DEBUT_MS + 1111, DEBUT_MS + 2222]) {
      horloge.ms = ms;
      fireEvent.click(within(carte).getByText('Ouvrir le diplôme officiel KESTOR'));
      const dialogue = screen.getByRole('dialog');
      expect(dialogue.textContent).toContain('DIPLÔME OFFICIEL KESTOR DE FIN DE FORMATION');
      references.push(within(dialogue).getByTestId('reference-titre').textContent);
      fireEvent.click(within(dialogue).getByText('Fermer'));
    }
    expect(references).toEqual([`DIPL-PMR-${String(DEBUT_MS + 1111).slice(-4)}`, `DIPL-PMR-${String(DEBUT_MS + 2222).slice(-4)}`]);
  });

  it.each([
    { nom: 'enregistré', exporter: () => Promise.resolve({ ok: true, chemin: '/d/x.pdf', message: 'Fichier enregistré dans : /d/x.pdf' }), attendu: 'Fichier enregistré dans : /d/x.pdf' },
    { nom: 'sans message', exporter: () => Promise.resolve({ ok: true, chemin: 'x.pdf', message: '' }), attendu: 'Titre PDF généré.' },
    { nom: 'rendu impossible', exporter: () => Promise.reject(new Error('Police absente')), attendu: 'Erreur export PDF : Police absente' },
  ])('PDF du titre, $nom : le message est montré', async ({ exporter, attendu }) => {
    const appel = vi.fn(exporter);
    const { ctx, vue } = await monter(appel as unknown as ExporterTitre);
    await enregistrerTentative(ctx, AWA, 'module3', 20);
    vue();
    fireEvent.click(await screen.findByTestId('certificat-module3'));
    fireEvent.click(screen.getByTestId('telecharger-titre-pdf'));
    await waitFor(() => {
      expect(message()).toBe(attendu);
    });
    expect(screen.getByTestId('resultat-titre').textContent).toBe(attendu);
    expect(screen.getByRole('dialog')).toBeTruthy();
    expect(appel).toHaveBeenCalledWith(expect.objectContaining({ typeTitre: 'certificat', apprenant: AWA, note: 20, moduleNom: MODULES[2]?.nom }));
  });
});
