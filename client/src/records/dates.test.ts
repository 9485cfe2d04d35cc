import { describe, expect, it } from 'vitest';
import {
  aujourdhui,
  isoVersAffichage,
  masqueDate,
  segmentDate,
  verifierDateSaisie,
  verifierDateSortie,
  verifierDateStricte,
} from './dates';

const FORMAT = 'Format attendu : JJ/MM/AAAA (ex. 20/11/2026).';
const MOIS = 'Le mois doit être compris entre 01 et 12.';
const ANNEE = "L'année doit être comprise entre 1900 et 2100.";
const JOUR = 'Le jour doit être compris entre 01 et 31.';
const OBLIGATOIRE = 'La date est obligatoire (format JJ/MM/AAAA).';

describe('aujourdhui', () => {
  it('writes the local date with leading zeros', () => {
    expect(aujourdhui(new Date(2026, 0, 5, 0, 0, 1))).toBe('05/01/2026');
    expect(aujourdhui(new Date(2026, 11, 31, 23, 59, 59))).toBe('31/12/2026');
  });
});

describe('verifierDateStricte', () => {
  it.each([
    ['20/11/2026', '2026-11-20'],
    [' 29/02/2028 ', '2028-02-29'],
    ['01/01/1900', '1900-01-01'],
    ['31/12/2100', '2100-12-31'],
  ])('%j is valid, ISO %j', (texte, iso) => {
    expect(verifierDateStricte(texte)).toEqual({ valide: true, iso });
  });

  it.each([
    ['31/02/2026', "La date 31/02/2026 n'existe pas dans le calendrier."],
    ['29/02/2026', "La date 29/02/2026 n'existe pas dans le calendrier."],
    ['00/05/2026', "La date 00/05/2026 n'existe pas dans le calendrier."],
    ['32/01/2026', "La date 32/01/2026 n'existe pas dans le calendrier."],
    ['31/04/2026', "La date 31/04/2026 n'existe pas dans le calendrier."],
    ['15/13/2026', MOIS],
    ['15/00/2026', MOIS],
    ['01/01/1899', ANNEE],
    ['01/01/2101', ANNEE],
    ['32/13/1800', MOIS],
    ['1/1/2026', FORMAT],
    ['2026-11-20', FORMAT],
    ['20-11-2026', FORMAT],
    ['20/11/26', FORMAT],
    ['', FORMAT],
    ['٢٠/١١/٢٠٢٦', FORMAT],
  ])('%j fails with %j', (texte, message) => {
    expect(verifierDateStricte(texte)).toEqual({ valide: false, message });
  });
});

describe('verifierDateSaisie', () => {
  it.each([
    ['', false, null],
    ['  ', false, null],
    ['', true, OBLIGATOIRE],
    ['3', true, null],
    ['32', false, JOUR],
    ['00', false, JOUR],
    ['31', false, null],
    ['31/1', false, null],
    ['31/13', false, MOIS],
    ['31/00', false, MOIS],
    ['12/12/20', false, null],
    ['31/02/202', false, null],
    ['31/02/2026', false, "La date 31/02/2026 n'existe pas dans le calendrier."],
    ['01/01/1899', false, ANNEE],
    ['32/13/2026', false, JOUR],
    ['20/11/2026', true, null],
  ])('%j (required %j) gives %j', (texte, obligatoire, message) => {
    expect(verifierDateSaisie(texte, obligatoire)).toEqual(message === null ? { valide: true } : { valide: false, message });
  });
});

describe('verifierDateSortie', () => {
  it.each([
    ['', true, OBLIGATOIRE],
    ['', false, null],
    ['12/11', false, FORMAT],
    ['31/04/2026', true, "La date 31/04/2026 n'existe pas dans le calendrier."],
    ['30/04/2026', true, null],
  ])('%j (required %j) leaves %j', (texte, obligatoire, message) => {
    expect(verifierDateSortie(texte, obligatoire)).toBe(message);
  });
});

describe('masqueDate', () => {
  it.each([
    ['', ''],
    ['3', '3'],
    ['32', '32'],
    ['201', '20/1'],
    ['2011', '20/11'],
    ['20112', '20/11/2'],
    ['20112026', '20/11/2026'],
    ['201120261', '20/11/2026'],
    ['20/11/2026', '20/11/2026'],
    ['20.11.2026', '20/11/2026'],
    ['2o/11', '21/1'],
    ['2026-11-20', '20/11/2026'],
    ['2026-11-20T08:30:00Z', '20/11/2026'],
    ['2026-1-20', '20/26/120'],
  ])('%j becomes %j', (texte, attendu) => {
    expect(masqueDate(texte)).toBe(attendu);
  });
});

describe('isoVersAffichage', () => {
  it.each([
    ['2026-11-20', '20/11/2026'],
    ['2026-11-20T00:00:00.000Z', '20/11/2026'],
    ['20/11/2026', '20/11/2026'],
    ['', ''],
    ['hier', 'hier'],
  ])('%j shows as %j', (texte, attendu) => {
    expect(isoVersAffichage(texte)).toBe(attendu);
  });
});

describe('segmentDate', () => {
  it.each([
    [0, [0, 2]],
    [2, [0, 2]],
    [3, [3, 5]],
    [5, [3, 5]],
    [6, [6, 10]],
    [10, [6, 10]],
  ])('caret %i selects %j', (position, segment) => {
    expect(segmentDate(position)).toEqual(segment);
  });
});
