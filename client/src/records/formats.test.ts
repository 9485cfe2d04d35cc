import { describe, expect, it } from 'vitest';
import { afficherSaisieNombre, analyserSaisieNombre, formaterMontant } from './formats';

const NB = '\u00a0';
const NNB = '\u202f';

describe('formaterMontant', () => {
  it.each([
    [1234567.6, `1${NB}234${NB}568 FCFA`],
    [-41500, `-41${NB}500 FCFA`],
    [0, '0 FCFA'],
    [-0.4, '0 FCFA'],
    [999.5, `1${NB}000 FCFA`],
    [999, '999 FCFA'],
    [1000, `1${NB}000 FCFA`],
    [-1000000, `-1${NB}000${NB}000 FCFA`],
    [1e21, `1${NB}000${NB}000${NB}000${NB}000${NB}000${NB}000${NB}000 FCFA`],
    ['252000', `252${NB}000 FCFA`],
    ['', '0 FCFA'],
    ['abc', '0 FCFA'],
    [Number.NaN, '0 FCFA'],
    [Number.POSITIVE_INFINITY, '0 FCFA'],
    [null, '0 FCFA'],
    [undefined, '0 FCFA'],
  ])('%j gives %j', (valeur, attendu) => {
    expect(formaterMontant(valeur)).toBe(attendu);
  });

  it('appends the given currency label', () => {
    expect(formaterMontant(12500, 'CDF')).toBe(`12${NB}500 CDF`);
  });
});

describe('analyserSaisieNombre', () => {
  it.each([
    ['12,5', 125],
    ['-', ''],
    ['', ''],
    ['.', ''],
    ['-.', ''],
    ['-,', ''],
    ['1 250 000', 1250000],
    [`1${NB}250${NNB}000`, 1250000],
    ['abc', ''],
    ['12abc3', 123],
    ['-42', -42],
    ['4-2', ''],
    ['--5', ''],
    ['007', 7],
    ['1e5', 15],
    ['99999999999999999999999', 1e23],
  ])('%j stores %j', (texte, attendu) => {
    expect(analyserSaisieNombre(texte)).toBe(attendu);
  });

  it.each([
    ['12,5', 12.5],
    ['1 234.75', 1234.75],
    ['1.2.3', ''],
    ['-0,5', -0.5],
  ])('with decimals, %j stores %j', (texte, attendu) => {
    expect(analyserSaisieNombre(texte, true)).toBe(attendu);
  });
});

describe('afficherSaisieNombre', () => {
  it.each([
    [1250000, false, `1${NNB}250${NNB}000`],
    [1250000, true, '1250000'],
    [-41500, false, `-41${NNB}500`],
    [999, false, '999'],
    [1234.9, false, `1${NNB}234`],
    [-1234.9, false, `-1${NNB}234`],
    ['', false, ''],
    ['', true, ''],
    [null, false, ''],
    [undefined, false, ''],
    ['12 ab', false, '12 ab'],
    ['12 ab', true, '12 ab'],
  ])('%j (focus %j) shows %j', (valeur, focus, attendu) => {
    expect(afficherSaisieNombre(valeur, focus)).toBe(attendu);
  });

  it('shows what a keystroke stored, grouped once the input is left', () => {
    const stocke = analyserSaisieNombre('1 250 000');
    expect(afficherSaisieNombre(stocke, false)).toBe(`1${NNB}250${NNB}000`);
  });
});
