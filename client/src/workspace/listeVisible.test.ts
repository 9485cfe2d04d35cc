import { describe, expect, it } from 'vitest';
import { moduleParId, type DefinitionModule } from '../records/catalogue';
import {
  basculerToutSelectionner,
  basculerTri,
  FILTRE_TOUS,
  listeVisible,
  normaliser,
  texteCompte,
  type CriteresListe,
} from './listeVisible';

function module(id: string): DefinitionModule {
  const m = moduleParId(id);
  if (!m) throw new Error(id);
  return m;
}

const criteres = (c: Partial<CriteresListe> = {}): CriteresListe => ({
  recherche: '',
  filtre: FILTRE_TOUS,
  colonne: '',
  sens: 'asc',
  ...c,
});

const stocks = [
  {
    id: 'a1b2c3d4-0000-4000-8000-000000000001',
    designation: 'Provende Ponte Élevée',
    statut: 'Rupture',
    stock_actuel: 0,
    cree_le: '2026-03-01T08:00:00.000Z',
    est_exemple: false,
  },
  {
    id: 'a1b2c3d4-0000-4000-8000-000000000002',
    designation: 'Vaccin Gumboro',
    statut: 'Disponible',
    stock_actuel: 12,
    cree_le: '2025-12-30T08:00:00.000Z',
    est_exemple: false,
  },
  {
    id: 'a1b2c3d4-0000-4000-8000-000000000003',
    designation: 'Copeaux',
    statut: 'Rupture partielle',
    stock_actuel: 3,
    cree_le: '2026-01-02T08:00:00.000Z',
    est_exemple: true,
  },
];
const designations = (l: readonly { designation?: unknown }[]) => l.map((e) => e.designation);

describe('search and filter', () => {
  it.each([
    ['accents and case are ignored', 'ELEVE', ['Provende Ponte Élevée']],
    ['surrounding spaces are ignored', '  gumboro ', ['Vaccin Gumboro']],
    ['system fields are searched: an id', '000000000003', ['Copeaux']],
    ['system fields are searched: the year of saving', '2026', ['Provende Ponte Élevée', 'Copeaux']],
    ['numbers are searched as text', '12', ['Vaccin Gumboro']],
    ['an empty search keeps everything', '', ['Provende Ponte Élevée', 'Vaccin Gumboro', 'Copeaux']],
    ['no match gives nothing', 'introuvable', []],
  ])('%s', (_nom, recherche, attendu) => {
    expect(designations(listeVisible(module('module3'), stocks, criteres({ recherche })))).toEqual(attendu);
  });

  it('filters on the exact status and combines with the search', () => {
    const m = module('module3');
    expect(designations(listeVisible(m, stocks, criteres({ filtre: 'Rupture' })))).toEqual(['Provende Ponte Élevée']);
    expect(listeVisible(m, stocks, criteres({ filtre: 'Rupture', recherche: 'copeaux' }))).toEqual([]);
  });

  it('gives while typing and erasing the same lists as a search from scratch', () => {
    const m = module('module3');
    const suite: Partial<CriteresListe>[] = [
      ...['r', 'ru', 'rup', 'rupt', 'rup', 'ru', 'r', '', 'p', 'po', 'pon'].map((recherche) => ({ recherche })),
      { recherche: 'p', filtre: 'Rupture' },
      { recherche: 'po', filtre: 'Rupture' },
      { recherche: 'po' },
      { recherche: '', filtre: 'Disponible' },
      { recherche: 'v', filtre: 'Disponible' },
    ];
    for (const c of suite) {
      // A copy of the records shares nothing kept from the searches before.
      expect(designations(listeVisible(m, stocks, criteres(c))), JSON.stringify(c)).toEqual(
        designations(listeVisible(m, [...stocks], criteres(c))),
      );
    }
    expect(listeVisible(m, stocks, criteres({ recherche: 'ru' }))).toBe(listeVisible(m, stocks, criteres({ recherche: ' RU ' })));
  });

  it('normalises like the search does', () => {
    expect(normaliser(' Élevé Œuf ')).toBe('eleve œuf');
  });
});

describe('sort', () => {
  const caisse = [
    { numero_piece: 'A', date_operation: '31/12/2025', montant_entree: 9000 },
    { numero_piece: 'B', date_operation: '02/01/2026', montant_entree: 100000 },
    { numero_piece: 'C', date_operation: '15/06/2025', montant_entree: '' },
  ];
  const pieces = (l: readonly { numero_piece: string }[]) => l.map((e) => e.numero_piece).join('');

  it.each([
    ['date_operation', 'asc', 'CAB'],
    ['date_operation', 'desc', 'BAC'],
    ['montant_entree', 'asc', 'CAB'],
    ['montant_entree', 'desc', 'BAC'],
    ['numero_piece', 'desc', 'CBA'],
    ['', 'desc', 'ABC'],
  ] as const)('by %s %s', (colonne, sens, attendu) => {
    expect(pieces(listeVisible(module('module5'), caisse, criteres({ colonne, sens })))).toBe(attendu);
  });

  it('keeps the sort when filtering', () => {
    const m = module('module3');
    const l = listeVisible(m, stocks, criteres({ colonne: 'stock_actuel', sens: 'desc', recherche: 'p' }));
    expect(l.map((e) => e.stock_actuel)).toEqual([12, 3, 0]);
  });

  it('flips the sorted column and sorts another one ascending', () => {
    expect(basculerTri({ colonne: 'a', sens: 'asc' }, 'a')).toEqual({ colonne: 'a', sens: 'desc' });
    expect(basculerTri({ colonne: 'a', sens: 'desc' }, 'a')).toEqual({ colonne: 'a', sens: 'asc' });
    expect(basculerTri({ colonne: 'a', sens: 'desc' }, 'b')).toEqual({ colonne: 'b', sens: 'asc' });
  });
});

describe('selection and header count', () => {
  it('selects the visible records, or clears when all are selected', () => {
    expect(basculerToutSelectionner(['x'], ['a', 'b'])).toEqual(['a', 'b']);
    expect(basculerToutSelectionner(['a', 'b', 'x'], ['a', 'b'])).toEqual([]);
    expect(basculerToutSelectionner([], [])).toEqual([]);
  });

  it.each([
    [[], true, '0 élément'],
    [[{ est_exemple: false }], true, '1 élément'],
    [[{ est_exemple: true }, { est_exemple: true }], true, '2 éléments (exemples)'],
    [[{ est_exemple: true }, {}], false, '2 éléments · Lecture seule'],
    [[{ est_exemple: true }], false, '1 élément (exemples) · Lecture seule'],
  ])('%j (écriture %s) → %s', (visibles, peutEcrire, attendu) => {
    expect(texteCompte(visibles, peutEcrire)).toBe(attendu);
  });
});
