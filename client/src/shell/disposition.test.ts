import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  CLASSE_TELEPHONE,
  CLE_FORMULAIRE,
  CLE_FORMULAIRE_TELEPHONE,
  ecrireEtAppliquerReglages,
  estDispositionTelephone,
  lireReglagesFormulaire,
  majClasseTelephone,
  reglagesParDefaut,
} from './disposition';

function fenetre(largeur: number, hauteur: number, grossier = false): Window {
  return {
    innerWidth: largeur,
    innerHeight: hauteur,
    matchMedia: (requete: string) => ({ matches: grossier && requete === '(pointer: coarse)' }),
    document,
  } as unknown as Window;
}

function stocke(cle: string): unknown {
  const texte = localStorage.getItem(cle);
  return texte === null ? null : JSON.parse(texte);
}

beforeEach(() => {
  localStorage.clear();
});
afterEach(() => {
  localStorage.clear();
  document.documentElement.classList.remove(CLASSE_TELEPHONE);
  document.documentElement.removeAttribute('style');
});

describe('estDispositionTelephone', () => {
  it.each([
    ['360 × 740', 360, 740, false, true],
    ['639 de large', 639, 900, false, true],
    ['640 de large', 640, 900, false, false],
    ['paysage tactile 850 × 400', 850, 400, true, true],
    ['paysage tactile 920 × 500', 920, 500, true, true],
    ['paysage tactile 921 × 500', 921, 500, true, false],
    ['paysage tactile 850 × 501', 850, 501, true, false],
    ['paysage souris 850 × 400', 850, 400, false, false],
    ['tailles absentes (1024 × 800)', 0, 0, true, false],
  ] as const)('%s', (_nom, largeur, hauteur, grossier, attendu) => {
    expect(estDispositionTelephone(fenetre(largeur, hauteur, grossier))).toBe(attendu);
  });

  it('majClasseTelephone pose puis retire la classe de la racine', () => {
    expect(majClasseTelephone(fenetre(360, 700))).toBe(true);
    expect(document.documentElement.classList.contains(CLASSE_TELEPHONE)).toBe(true);
    expect(majClasseTelephone(fenetre(1280, 800))).toBe(false);
    expect(document.documentElement.classList.contains(CLASSE_TELEPHONE)).toBe(false);
  });
});

describe('lireReglagesFormulaire', () => {
  it('rend les valeurs par défaut de la classe quand rien n’est stocké', () => {
    expect(lireReglagesFormulaire(null, false)).toEqual({ hauteurChampPx: 44, espacementLibellePx: 8 });
    expect(lireReglagesFormulaire(null, true)).toEqual({ hauteurChampPx: 40, espacementLibellePx: 2 });
    expect(reglagesParDefaut(true)).toEqual({ hauteurChampPx: 40, espacementLibellePx: 2 });
  });

  it('borne une hauteur de 80 à 56 et remplace un écart nul par le défaut', () => {
    localStorage.setItem(CLE_FORMULAIRE, JSON.stringify({ hauteurChampPx: 80, espacementLibellePx: 0 }));
    expect(lireReglagesFormulaire(null, false)).toEqual({ hauteurChampPx: 56, espacementLibellePx: 8 });
  });

  it('borne par le bas et remplace une valeur non numérique par le défaut', () => {
    localStorage.setItem(CLE_FORMULAIRE, JSON.stringify({ hauteurChampPx: 12, espacementLibellePx: 'large' }));
    expect(lireReglagesFormulaire(null, false)).toEqual({ hauteurChampPx: 40, espacementLibellePx: 8 });
    localStorage.setItem(CLE_FORMULAIRE, JSON.stringify({ hauteurChampPx: 50, espacementLibellePx: 30 }));
    expect(lireReglagesFormulaire(null, false)).toEqual({ hauteurChampPx: 50, espacementLibellePx: 16 });
  });

  it('préfère la clé du compte à celle de l’appareil', () => {
    localStorage.setItem(CLE_FORMULAIRE, JSON.stringify({ hauteurChampPx: 50, espacementLibellePx: 10 }));
    localStorage.setItem(`${CLE_FORMULAIRE}-a`, JSON.stringify({ hauteurChampPx: 52, espacementLibellePx: 12 }));
    expect(lireReglagesFormulaire('a', false)).toEqual({ hauteurChampPx: 52, espacementLibellePx: 12 });
    expect(lireReglagesFormulaire('b', false)).toEqual({ hauteurChampPx: 50, espacementLibellePx: 10 });
  });

  it('sur téléphone, 44/8 non personnalisé devient 40/2 et est réécrit', () => {
    localStorage.setItem(
      `${CLE_FORMULAIRE_TELEPHONE}-a`,
      JSON.stringify({ hauteurChampPx: 44, espacementLibellePx: 8, personnaliseParUtilisateur: false, versionSchema: 2 }),
    );
    expect(lireReglagesFormulaire('a', true)).toEqual({ hauteurChampPx: 40, espacementLibellePx: 2 });
    const attendu = { hauteurChampPx: 40, espacementLibellePx: 2, personnaliseParUtilisateur: false, versionSchema: 2 };
    expect(stocke(CLE_FORMULAIRE_TELEPHONE)).toEqual(attendu);
    expect(stocke(`${CLE_FORMULAIRE_TELEPHONE}-a`)).toEqual(attendu);
  });

  it('sur téléphone, 45/8 reste et 44/8 personnalisé reste', () => {
    localStorage.setItem(CLE_FORMULAIRE_TELEPHONE, JSON.stringify({ hauteurChampPx: 45, espacementLibellePx: 8 }));
    expect(lireReglagesFormulaire(null, true)).toEqual({ hauteurChampPx: 45, espacementLibellePx: 8 });
    localStorage.setItem(
      CLE_FORMULAIRE_TELEPHONE,
      JSON.stringify({ hauteurChampPx: 44, espacementLibellePx: 8, personnaliseParUtilisateur: true }),
    );
    expect(lireReglagesFormulaire(null, true)).toEqual({ hauteurChampPx: 44, espacementLibellePx: 8 });
  });

  it('change de famille de clés avec la classe d’appareil (600 px puis 700 px)', () => {
    localStorage.setItem(CLE_FORMULAIRE_TELEPHONE, JSON.stringify({ hauteurChampPx: 48, espacementLibellePx: 4 }));
    localStorage.setItem(CLE_FORMULAIRE, JSON.stringify({ hauteurChampPx: 54, espacementLibellePx: 14 }));
    expect(lireReglagesFormulaire(null, estDispositionTelephone(fenetre(600, 800)))).toEqual({
      hauteurChampPx: 48,
      espacementLibellePx: 4,
    });
    expect(lireReglagesFormulaire(null, estDispositionTelephone(fenetre(700, 800)))).toEqual({
      hauteurChampPx: 54,
      espacementLibellePx: 14,
    });
  });

  it('rend les défauts pour un JSON illisible ou un stockage refusé', () => {
    localStorage.setItem(CLE_FORMULAIRE, '{pas du json');
    expect(lireReglagesFormulaire(null, false)).toEqual({ hauteurChampPx: 44, espacementLibellePx: 8 });
    vi.spyOn(Storage.prototype, 'getItem').mockImplementation(() => {
      throw new Error('refusé');
    });
    expect(lireReglagesFormulaire('a', true)).toEqual({ hauteurChampPx: 40, espacementLibellePx: 2 });
  });
});

describe('ecrireEtAppliquerReglages', () => {
  it('borne, applique les propriétés de la racine et écrit les deux clés', () => {
    const r = ecrireEtAppliquerReglages({ hauteurChampPx: 70, espacementLibellePx: 1 }, 'a', false);
    expect(r).toEqual({ hauteurChampPx: 56, espacementLibellePx: 2 });
    const style = document.documentElement.style;
    expect(style.getPropertyValue('--kestor-field-height')).toBe('56px');
    expect(style.getPropertyValue('--kestor-label-gap')).toBe('2px');
    const attendu = { hauteurChampPx: 56, espacementLibellePx: 2, personnaliseParUtilisateur: false, versionSchema: 2 };
    expect(stocke(CLE_FORMULAIRE)).toEqual(attendu);
    expect(stocke(`${CLE_FORMULAIRE}-a`)).toEqual(attendu);
    expect(stocke(CLE_FORMULAIRE_TELEPHONE)).toBeNull();
  });

  it('reprend le drapeau de personnalisation stocké, celui du compte d’abord', () => {
    localStorage.setItem(CLE_FORMULAIRE, JSON.stringify({ personnaliseParUtilisateur: false }));
    localStorage.setItem(`${CLE_FORMULAIRE}-a`, JSON.stringify({ personnaliseParUtilisateur: true }));
    ecrireEtAppliquerReglages({ hauteurChampPx: 48, espacementLibellePx: 6 }, 'a', false);
    expect(stocke(`${CLE_FORMULAIRE}-a`)).toMatchObject({ personnaliseParUtilisateur: true });
    expect(stocke(CLE_FORMULAIRE)).toMatchObject({ personnaliseParUtilisateur: true, hauteurChampPx: 48 });
  });

  it('applique même quand le stockage refuse d’écrire', () => {
    vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new Error('plein');
    });
    ecrireEtAppliquerReglages({ hauteurChampPx: 50, espacementLibellePx: 10 }, null, false);
    expect(document.documentElement.style.getPropertyValue('--kestor-field-height')).toBe('50px');
  });
});
