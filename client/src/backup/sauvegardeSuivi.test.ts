import { afterEach, describe, expect, it } from 'vitest';
import {
  CLE_DERNIERE_SAUVEGARDE,
  dateHeureAffichee,
  lireDerniereSauvegarde,
  rappelSauvegarde,
  texteDerniereSauvegarde,
  texteRappel,
} from './sauvegardeSuivi';

afterEach(() => {
  localStorage.clear();
});

const JOUR = 24 * 60 * 60 * 1000;
const MAINTENANT = new Date(2026, 11, 14, 10, 0).getTime();
const il_y_a = (ms: number) => new Date(MAINTENANT - ms).toISOString();

describe('backup reminder', () => {
  it.each([
    ['no record, no backup', null, 0, null],
    ['no record, an old backup', il_y_a(30 * JOUR), 0, null],
    ['records, never a backup', null, 12, { type: 'aucune' }],
    ['records, an unreadable stamp counts as none', 'hier', 12, { type: 'aucune' }],
    ['backup made just now', il_y_a(0), 12, null],
    ['one minute short of 7 days', il_y_a(7 * JOUR - 60_000), 12, null],
    ['7 days exactly', il_y_a(7 * JOUR), 12, { type: 'ancienne', jours: 7 }],
    ['23 days', il_y_a(23 * JOUR + 5 * 3_600_000), 12, { type: 'ancienne', jours: 23 }],
  ] as const)('%s', (_cas, derniere, total, attendu) => {
    const rappel = rappelSauvegarde(derniere, MAINTENANT, total);
    if (attendu === null) expect(rappel).toBeNull();
    else expect(rappel).toMatchObject(attendu);
  });

  it('says how long ago, with the local date and time', () => {
    const derniere = new Date(2026, 11, 1, 9, 5).toISOString();
    const rappel = rappelSauvegarde(derniere, MAINTENANT, 3);
    expect(rappel === null ? null : texteRappel(rappel)).toBe('Dernière sauvegarde il y a 13 jours (le 01/12/2026 à 09:05).');
    expect(texteRappel({ type: 'aucune' })).toBe("Aucune sauvegarde n'a encore été faite sur cet appareil.");
  });
});

describe('last backup of this device', () => {
  it('reads a stored instant and shows it in the local calendar; anything else is no backup', () => {
    expect(lireDerniereSauvegarde()).toBeNull();
    expect(texteDerniereSauvegarde(lireDerniereSauvegarde())).toBe('Dernière sauvegarde : aucune sur cet appareil');
    localStorage.setItem(CLE_DERNIERE_SAUVEGARDE, 'pas une date');
    expect(lireDerniereSauvegarde()).toBeNull();
    const instant = new Date(2026, 0, 3, 18, 42).toISOString();
    localStorage.setItem(CLE_DERNIERE_SAUVEGARDE, instant);
    expect(lireDerniereSauvegarde()).toBe(instant);
    expect(texteDerniereSauvegarde(instant)).toBe('Dernière sauvegarde : 03/01/2026 à 18:42');
    expect(dateHeureAffichee(42)).toBeNull();
  });
});
