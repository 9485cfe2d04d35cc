import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  alignementParDefaut,
  avecDensite,
  avecStyleCellule,
  avecStyleColonne,
  CLE_ORIENTATION,
  CLE_TABLEAU,
  LIGNE_ENTETE,
  lirePreferencesOrientation,
  lireReglagesTableau,
  nombrePersonnalisations,
  orientationRecommandee,
  preferenceOrientation,
  reglagesParDefaut,
  reinitialiserPreferencesOrientation,
  reinitialiserReglagesTableau,
  resoudreStyle,
  sauverPreferenceOrientation,
  sauverReglagesTableau,
  type ReglagesTableau,
} from './preferences';

const DEFAUTS = { fiche: 'portrait', liste: 'landscape', vierge: 'landscape', contrat: 'portrait', derniere: 'portrait' };

beforeEach(() => {
  localStorage.clear();
});
afterEach(() => {
  vi.unstubAllGlobals();
  localStorage.clear();
});

describe('orientation preferences', () => {
  it.each([
    ['fiche', 'portrait'],
    ['liste', 'landscape'],
    ['vierge', 'landscape'],
    ['contrat', 'portrait'],
  ] as const)('%s is recommended in %s', (type, o) => {
    expect(orientationRecommandee(type)).toBe(o);
    expect(preferenceOrientation(type)).toBe(o);
  });

  it.each([
    ['nothing stored', null, DEFAUTS],
    ['not JSON', '{fiche', DEFAUTS],
    ['not an object', '"landscape"', DEFAUTS],
    ['a capital letter and an unknown value', '{"fiche":"Landscape","liste":"portrait","vierge":"paysage"}', { ...DEFAUTS, liste: 'portrait' }],
    ['every member', '{"fiche":"landscape","liste":"portrait","vierge":"portrait","contrat":"landscape","derniere":"landscape"}', {
      fiche: 'landscape',
      liste: 'portrait',
      vierge: 'portrait',
      contrat: 'landscape',
      derniere: 'landscape',
    }],
  ])('reads %s', (_cas, stocke, attendu) => {
    if (stocke !== null) localStorage.setItem(CLE_ORIENTATION, stocke);
    expect(lirePreferencesOrientation()).toEqual(attendu);
  });

  it('saving one kind also sets the last choice; resetting removes the key', () => {
    expect(sauverPreferenceOrientation('fiche', 'landscape')).toEqual({ ...DEFAUTS, fiche: 'landscape', derniere: 'landscape' });
    expect(JSON.parse(localStorage.getItem(CLE_ORIENTATION) ?? '')).toEqual({ ...DEFAUTS, fiche: 'landscape', derniere: 'landscape' });
    sauverPreferenceOrientation('liste', 'portrait');
    expect(lirePreferencesOrientation()).toEqual({ ...DEFAUTS, fiche: 'landscape', liste: 'portrait', derniere: 'portrait' });
    expect(reinitialiserPreferencesOrientation()).toEqual(DEFAUTS);
    expect(localStorage.getItem(CLE_ORIENTATION)).toBeNull();
  });

  it('reads the defaults when storage refuses, and still gives the new preferences on a refused write', () => {
    localStorage.setItem(CLE_ORIENTATION, JSON.stringify({ ...DEFAUTS, fiche: 'landscape' }));
    const refus = () => {
      throw new Error('refusé');
    };
    vi.stubGlobal('localStorage', { getItem: refus, setItem: refus, removeItem: refus });
    expect(lirePreferencesOrientation()).toEqual(DEFAUTS);
    expect(sauverPreferenceOrientation('vierge', 'portrait')).toEqual({ ...DEFAUTS, vierge: 'portrait' });
  });
});

describe('table layout settings', () => {
  it.each([
    ['nothing stored', undefined, reglagesParDefaut()],
    ['not JSON', '[', reglagesParDefaut()],
    ['an array', '[1]', reglagesParDefaut()],
    [
      'invalid members dropped, empty styles removed',
      JSON.stringify({
        module1: {
          densiteGlobale: 'large',
          colonnes: { quantite: { h: 'right', pad: 'large' }, statut: { pad: 'large' } },
          cellules: { 'a::b': { v: 'bottom', h: 'justify' }, 'c::d': 'right' },
        },
      }),
      { densiteGlobale: 'normal', colonnes: { quantite: { h: 'right' } }, cellules: { 'a::b': { v: 'bottom' } } },
    ],
    ['styles that are not objects', JSON.stringify({ module1: { densiteGlobale: 'confort', colonnes: 'x', cellules: null } }), {
      densiteGlobale: 'confort',
      colonnes: {},
      cellules: {},
    }],
  ])('reads %s', (_cas, stocke, attendu) => {
    if (stocke !== undefined) localStorage.setItem(CLE_TABLEAU, stocke);
    expect(lireReglagesTableau('module1')).toEqual(attendu);
  });

  it('saves one module without touching the others, and resets it', () => {
    localStorage.setItem(CLE_TABLEAU, JSON.stringify({ module2: { densiteGlobale: 'compact' } }));
    const reglages = avecStyleColonne(avecDensite(reglagesParDefaut(), 'confort'), 'quantite', { h: 'center' });
    expect(sauverReglagesTableau('module1', reglages)).toEqual({ densiteGlobale: 'confort', colonnes: { quantite: { h: 'center' } }, cellules: {} });
    expect(lireReglagesTableau('module2').densiteGlobale).toBe('compact');
    expect(lireReglagesTableau('module1')).toEqual(reglages);
    expect(reinitialiserReglagesTableau('module1')).toEqual(reglagesParDefaut());
    expect(lireReglagesTableau('module1')).toEqual(reglagesParDefaut());
    expect(lireReglagesTableau('module2').densiteGlobale).toBe('compact');
  });

  it('overlays a partial style on the cell or column style', () => {
    let r = avecStyleCellule(reglagesParDefaut(), 'id1', 'quantite', { h: 'left' });
    r = avecStyleCellule(r, 'id1', 'quantite', { v: 'top' });
    r = avecStyleColonne(r, 'prix', { pad: 'compact' });
    expect(r.cellules).toEqual({ 'id1::quantite': { h: 'left', v: 'top' } });
    expect(r.colonnes).toEqual({ prix: { pad: 'compact' } });
  });

  it.each<[string, ReglagesTableau, number]>([
    ['defaults', reglagesParDefaut(), 0],
    ['one cell, one column, compact', { densiteGlobale: 'compact', colonnes: { a: { h: 'left' } }, cellules: { 'x::a': { v: 'top' } } }, 3],
    ['density only', { densiteGlobale: 'confort', colonnes: {}, cellules: {} }, 1],
  ])('counts the customisations of %s', (_cas, reglages, n) => {
    expect(nombrePersonnalisations(reglages)).toBe(n);
  });
});

describe('style resolution', () => {
  const reglages: ReglagesTableau = {
    densiteGlobale: 'compact',
    colonnes: { quantite: { h: 'left', v: 'bottom' }, nom_client: { pad: 'confort' } },
    cellules: {
      'r1::quantite': { h: 'center' },
      [`${LIGNE_ENTETE}::nom_client`]: { h: 'right', v: 'top' },
    },
  };

  it.each([
    ['a cell with its own h', 'r1', 'quantite', 'entier', { h: 'center', v: 'bottom', pad: 'compact' }],
    ['another cell of the styled column', 'r2', 'quantite', 'entier', { h: 'left', v: 'bottom', pad: 'compact' }],
    ['the heading of the styled column', LIGNE_ENTETE, 'quantite', 'entier', { h: 'left', v: 'bottom', pad: 'compact' }],
    ['a heading with its own style', LIGNE_ENTETE, 'nom_client', 'texte', { h: 'right', v: 'top', pad: 'confort' }],
    ['a body cell under that heading', 'r1', 'nom_client', 'texte', { h: 'left', v: 'middle', pad: 'confort' }],
    ['an unstyled column', 'r1', 'montant_total', 'calcule', { h: 'right', v: 'middle', pad: 'compact' }],
  ])('%s', (_cas, ligne, cle, type, attendu) => {
    expect(resoudreStyle(reglages, ligne, cle, type)).toEqual(attendu);
  });

  it('falls back on the normal density', () => {
    expect(resoudreStyle(reglagesParDefaut(), 'r', 'designation', 'texte')).toEqual({ h: 'left', v: 'middle', pad: 'normal' });
  });
});

describe('default alignment', () => {
  it.each([
    ['date_vente', 'date', 'center'],
    ['montant_total', 'calcule', 'right'],
    ['nom_client', 'texte', 'left'],
    ['numero_bon', 'texte', 'center'],
    ['prix_unitaire', 'montant', 'right'],
    ['quantite', 'entier', 'right'],
    ['statut', 'statut', 'center'],
    ['marge_unitaire', 'calcule', 'left'],
    ['id', 'texte', 'center'],
    ['id-lot', 'texte', 'center'],
    ['identite', 'texte', 'left'],
    ['code_intrant', 'texte', 'center'],
    ['etat_stock', 'select', 'center'],
    ['frais_transport', 'texte', 'right'],
    ['Montant', 'MONTANT', 'right'],
  ])('%s (%s) → %s', (cle, type, attendu) => {
    expect(alignementParDefaut(cle, type)).toBe(attendu);
  });
});
