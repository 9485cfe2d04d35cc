import { describe, expect, it } from 'vitest';
import { moduleParId, type DefinitionChamp } from './catalogue';
import { comparateurChamp, comparerDates, comparerNombres, comparerTextes, trierEnregistrements } from './tri';

function champ(idModule: string, cle: string): DefinitionChamp {
  const c = moduleParId(idModule)?.champs.find((f) => f.cle === cle);
  if (!c) throw new Error(`${idModule}.${cle} absent`);
  return c;
}

const cles = (liste: { k?: unknown }[]): unknown[] => liste.map((e) => e.k);

describe('comparators by field', () => {
  it.each([
    ['module1', 'quantite', comparerNombres],
    ['module1', 'prix_unitaire', comparerNombres],
    ['module1', 'montant_total', comparerNombres],
    ['module3', 'valeur_stock', comparerNombres],
    ['module2', 'marge_unitaire', comparerTextes],
    ['module1', 'date_vente', comparerDates],
    ['module1', 'nom_client', comparerTextes],
    ['module1', 'statut', comparerTextes],
  ])('%s.%s', (m, cle, attendu) => {
    expect(comparateurChamp(champ(m, cle))).toBe(attendu);
  });
});

describe('trierEnregistrements', () => {
  const k = (cle: string, type: DefinitionChamp['type']) => ({ cle, libelle: cle, type });

  it('sorts numbers numerically, a missing value counting 0', () => {
    const liste = [{ k: 100 }, { k: 9 }, {}, { k: -1 }, { k: '' }, { k: 20 }];
    expect(cles(trierEnregistrements(liste, k('k', 'entier'), 'asc'))).toEqual([-1, undefined, '', 9, 20, 100]);
    expect(cles(trierEnregistrements(liste, k('k', 'montant'), 'desc'))).toEqual([100, 20, 9, undefined, '', -1]);
  });

  it('sorts dates by their ISO form, texts that are not dates as they are', () => {
    const liste = [{ k: '01/12/2025' }, { k: '28/11/2026' }, { k: '02/01/2026' }, { k: '' }, { k: 'inconnue' }];
    expect(cles(trierEnregistrements(liste, k('k', 'date'), 'asc'))).toEqual([
      '',
      '01/12/2025',
      '02/01/2026',
      '28/11/2026',
      'inconnue',
    ]);
  });

  it('sorts texts the French way (accents and case do not push a word to the end)', () => {
    const liste = [{ k: 'Zoé' }, { k: 'éleveur' }, { k: 'Étal' }, { k: 'abattoir' }, { k: 'Couvoir' }];
    expect(cles(trierEnregistrements(liste, k('k', 'texte'), 'asc'))).toEqual([
      'abattoir',
      'Couvoir',
      'éleveur',
      'Étal',
      'Zoé',
    ]);
  });

  it('leaves the input untouched and keeps equal records in their order', () => {
    const liste = [
      { k: 'b', n: 1 },
      { k: 'a', n: 2 },
      { k: 'b', n: 3 },
    ];
    const trie = trierEnregistrements(liste, k('k', 'texte'), 'desc');
    expect(trie.map((e) => e.n)).toEqual([1, 3, 2]);
    expect(liste.map((e) => e.n)).toEqual([1, 2, 3]);
  });
});
