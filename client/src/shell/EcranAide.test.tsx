import { cleanup, fireEvent, render, screen } from '@testing-library/preact';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { MODULES, type DefinitionModule } from '../records/catalogue';
import { champsGuides, documentGuide, EcranAide } from './EcranAide';

afterEach(cleanup);

const module1 = MODULES[0] as DefinitionModule;

function monter(modules: readonly DefinitionModule[] = MODULES) {
  const onOuvrirModule = vi.fn();
  const onOuvrirFormation = vi.fn();
  render(<EcranAide modules={modules} onOuvrirModule={onOuvrirModule} onOuvrirFormation={onOuvrirFormation} />);
  return { onOuvrirModule, onOuvrirFormation };
}

describe('EcranAide', () => {
  it('ouvre sur la prise en main et ses deux cartes', () => {
    monter();
    expect(screen.getByRole('heading', { level: 2 }).textContent).toBe('Aide interactive hors ligne — KESTOR Plumora');
    expect(screen.getByText(/Guide pas-à-pas disponible sans Internet · Assistance WhatsApp :/)).toBeTruthy();
    expect(screen.getByText('1. Travail 100 % hors ligne et données locales')).toBeTruthy();
    expect(screen.getByText('2. Sauvegardes chiffrées et sécurité')).toBeTruthy();
    expect(screen.getByTestId('sujet-demarrage').className).toContain('kestor-bouton-primaire');
  });

  it('donne un bouton de sujet par module, avec son nom court', () => {
    monter();
    expect(screen.getByTestId('sujet-module1').textContent).toBe('Ventes & Œufs');
    expect(screen.getByTestId('sujet-module5').textContent).toBe('Caisse & Résultat');
  });

  it('montre le guide d’un module puis revient à la prise en main', () => {
    const { onOuvrirModule } = monter();
    fireEvent.click(screen.getByTestId('sujet-module1'));
    expect(screen.getByTestId('sujet-module1').className).toContain('kestor-bouton-primaire');
    const guide = screen.getByTestId('aide-module1');
    expect(guide.querySelector('h3')?.textContent).toBe(`Module : ${module1.nom}`);
    expect(guide.querySelector('p')?.textContent).toBe(
      'Objet géré : Vente avicole · Document associé : Bon de livraison officiel et facture de vente avicole A4.',
    );
    const etapes = [...guide.querySelectorAll('li')].map((li) => li.textContent);
    expect(etapes[0]).toBe(
      'Touchez le bouton carré « + » en haut à droite de la liste pour ouvrir le formulaire de création.',
    );
    expect(etapes[1]).toBe(`Renseignez les champs obligatoires : ${champsGuides(module1).join(', ')}.`);
    expect(etapes[2]).toBe(
      "Cliquez sur Ouvrir sur n'importe quelle ligne pour consulter la fiche complète, modifier, partager sur WhatsApp, afficher l'Aperçu A4, Imprimer ou Exporter en PDF.",
    );
    expect(etapes[3]).toBe(
      'Utilisez Fiche vierge pour imprimer un relevé papier à remplir sur le terrain puis reporter sans doublon, ou CSV pour exporter / importer vos tableaux.',
    );
    fireEvent.click(screen.getByText(`Ouvrir ${module1.nom}`));
    expect(onOuvrirModule).toHaveBeenCalledWith('module1');

    fireEvent.click(screen.getByTestId('sujet-demarrage'));
    expect(screen.queryByTestId('aide-module1')).toBeNull();
    expect(screen.getByTestId('aide-demarrage')).toBeTruthy();
  });

  it('« Ouvrir la Formation » ouvre l’écran formation', () => {
    const { onOuvrirFormation } = monter();
    fireEvent.click(screen.getByTestId('btn-ouvrir-formation'));
    expect(onOuvrirFormation).toHaveBeenCalledOnce();
  });

  it('un module sans champ obligatoire ni document cite ses quatre premiers champs et « Document A4 »', () => {
    const nu: DefinitionModule = {
      ...module1,
      id: 'module1',
      champs: module1.champs.map((c) => ({ ...c, obligatoire: false })),
      documents: [],
    };
    expect(champsGuides(nu)).toEqual(module1.champs.slice(0, 4).map((c) => c.libelle));
    expect(documentGuide(nu)).toBe('Document A4');
    monter([nu]);
    fireEvent.click(screen.getByTestId('sujet-module1'));
    const texte = screen.getByTestId('aide-module1').textContent;
    expect(texte).toContain('Document associé : Document A4.');
    expect(texte).toContain(`Renseignez les champs obligatoires : ${champsGuides(nu).join(', ')}.`);
  });
});
