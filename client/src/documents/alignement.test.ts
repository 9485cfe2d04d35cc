// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { appliquerMembre, cibleCellule, cibleEntete, libelleCible, styleMarque, type MembreStyle, type Portee } from './alignement';
import { nombrePersonnalisations, reglagesParDefaut, resoudreStyle } from './preferences';

const entete = cibleEntete('nom_client', 'Client');
const cellule = cibleCellule('id-7', 'nom_client', 'Client', 3);

describe('alignment toolbar', () => {
  it('names its target', () => {
    expect([libelleCible(null), libelleCible(entete), libelleCible(cellule)]).toEqual([
      'Cliquez sur une cellule du tableau',
      'En-tête · Client',
      'Ligne 3 · Client',
    ]);
  });

  it.each<[string, typeof cellule | null, Portee, MembreStyle, object]>([
    ['no target: a padding sets the density', null, 'cellule', { pad: 'compact' }, { densiteGlobale: 'compact', colonnes: {}, cellules: {} }],
    ['no target: an alignment does nothing', null, 'colonne', { h: 'right' }, { densiteGlobale: 'normal', colonnes: {}, cellules: {} }],
    ['a cell', cellule, 'cellule', { h: 'right' }, { densiteGlobale: 'normal', colonnes: {}, cellules: { 'id-7::nom_client': { h: 'right' } } }],
    ['a heading as a cell', entete, 'cellule', { v: 'top' }, { densiteGlobale: 'normal', colonnes: {}, cellules: { '__header__::nom_client': { v: 'top' } } }],
    ['a column from one of its cells', cellule, 'colonne', { pad: 'confort' }, { densiteGlobale: 'normal', colonnes: { nom_client: { pad: 'confort' } }, cellules: {} }],
  ])('applies a button: %s', (_cas, cible, portee, membre, attendu) => {
    expect(appliquerMembre(reglagesParDefaut(), cible, portee, membre)).toEqual(attendu);
  });

  it('keeps the other members of a style and counts customisations', () => {
    let r = appliquerMembre(reglagesParDefaut(), cellule, 'cellule', { h: 'right' });
    r = appliquerMembre(r, cellule, 'cellule', { v: 'bottom' });
    r = appliquerMembre(r, entete, 'colonne', { h: 'center' });
    r = appliquerMembre(r, null, 'cellule', { pad: 'compact' });
    expect(r.cellules['id-7::nom_client']).toEqual({ h: 'right', v: 'bottom' });
    expect(nombrePersonnalisations(r)).toBe(3);
    // The column's heading and its other cells follow the column; the styled cell keeps its own.
    expect(resoudreStyle(r, '__header__', 'nom_client', 'texte').h).toBe('center');
    expect(resoudreStyle(r, 'id-8', 'nom_client', 'texte')).toEqual({ h: 'center', v: 'middle', pad: 'compact' });
    expect(resoudreStyle(r, 'id-7', 'nom_client', 'texte')).toEqual({ h: 'right', v: 'bottom', pad: 'compact' });
  });

  it('marks the target style, or left, middle and the density without a target', () => {
    const r = appliquerMembre(appliquerMembre(reglagesParDefaut(), null, 'cellule', { pad: 'confort' }), cellule, 'cellule', { v: 'top' });
    expect(styleMarque(r, null, 'texte')).toEqual({ h: 'left', v: 'middle', pad: 'confort' });
    expect(styleMarque(r, cellule, 'texte')).toEqual({ h: 'left', v: 'top', pad: 'confort' });
    expect(styleMarque(r, cibleCellule('id-1', 'montant_total', 'Montant', 1), 'calcule').h).toBe('right');
  });
});
