import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { appliquerTheme, basculerTheme, CLE_THEME, lireTheme } from './theme';

beforeEach(() => {
  localStorage.clear();
  document.documentElement.setAttribute('data-theme', 'clair');
});
afterEach(() => {
  localStorage.clear();
});

describe('lireTheme', () => {
  it.each([
    ['absent', null, 'clair'],
    ['sombre', 'sombre', 'sombre'],
    ['clair', 'clair', 'clair'],
    ['mal orthographié', 'Sombre', 'clair'],
    ['autre mot', 'nuit', 'clair'],
  ] as const)('valeur de l’appareil %s → %s', (_nom, stocke, attendu) => {
    if (stocke !== null) localStorage.setItem(CLE_THEME, stocke);
    expect(lireTheme()).toBe(attendu);
  });

  it('prend la valeur du compte quand elle est exacte, sinon celle de l’appareil', () => {
    localStorage.setItem(CLE_THEME, 'sombre');
    localStorage.setItem(`${CLE_THEME}-a`, 'clair');
    localStorage.setItem(`${CLE_THEME}-b`, 'bleu');
    expect(lireTheme('a')).toBe('clair');
    expect(lireTheme('b')).toBe('sombre');
    expect(lireTheme('c')).toBe('sombre');
    expect(lireTheme(null)).toBe('sombre');
  });

  it('donne le thème clair quand le stockage est illisible', () => {
    vi.spyOn(Storage.prototype, 'getItem').mockImplementation(() => {
      throw new Error('refusé');
    });
    expect(lireTheme('a')).toBe('clair');
  });
});

describe('appliquerTheme', () => {
  it('pose data-theme et écrit la clé de l’appareil et celle du compte', () => {
    appliquerTheme('sombre', 'a');
    expect(document.documentElement.getAttribute('data-theme')).toBe('sombre');
    expect(localStorage.getItem(CLE_THEME)).toBe('sombre');
    expect(localStorage.getItem(`${CLE_THEME}-a`)).toBe('sombre');
  });

  it('sans compte n’écrit que la clé de l’appareil', () => {
    appliquerTheme('sombre');
    expect(Object.keys(localStorage)).toEqual([CLE_THEME]);
  });

  it('ignore un stockage qui refuse l’écriture', () => {
    vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new Error('plein');
    });
    appliquerTheme('sombre', 'a');
    expect(document.documentElement.getAttribute('data-theme')).toBe('sombre');
  });

  it('deux comptes gardent chacun leur thème', () => {
    appliquerTheme('sombre', 'a');
    appliquerTheme('clair', 'b');
    expect(lireTheme('a')).toBe('sombre');
    expect(lireTheme('b')).toBe('clair');
  });
});

it('basculerTheme alterne clair et sombre', () => {
  expect(basculerTheme('clair')).toBe('sombre');
  expect(basculerTheme('sombre')).toBe('clair');
});
