import { describe, expect, it } from 'vitest';
import { lireDateTableur, messageDateAmbigue, messageDateIllisible, ordreColonne, ORDRE_INCONNU, type OrdreColonne } from './datesTableur';

const MOIS_D_ABORD: OrdreColonne = { jourDAbord: false, moisDAbord: true };
const MELANGE: OrdreColonne = { jourDAbord: true, moisDAbord: true };

describe('dates written by spreadsheets', () => {
  it.each<[string, OrdreColonne, string]>([
    ['14/12/2026', ORDRE_INCONNU, '14/12/2026'],
    [' 2026-12-14 ', ORDRE_INCONNU, '14/12/2026'],
    ['2026-12-14T00:00:00.000Z', ORDRE_INCONNU, '14/12/2026'],
    ['2026/1/5', ORDRE_INCONNU, '05/01/2026'],
    ['14/12/26', ORDRE_INCONNU, '14/12/2026'],
    ['14.12.26', ORDRE_INCONNU, '14/12/2026'],
    ['14-12-2026 08:30', ORDRE_INCONNU, '14/12/2026'],
    ['12/14/26', ORDRE_INCONNU, '14/12/2026'],
    ['12/14/2026', MOIS_D_ABORD, '14/12/2026'],
    // Both numbers fit a month: day first, as French spreadsheets write it…
    ['05/06/26', ORDRE_INCONNU, '05/06/2026'],
    // … and the same day twice is the same date in either order.
    ['07/07/26', MOIS_D_ABORD, '07/07/2026'],
    ['1/2/29', ORDRE_INCONNU, '01/02/2029'],
    ['1/2/30', ORDRE_INCONNU, '01/02/1930'],
    // Day numbers: 46370 is the 14th of December 2026; a time of day after the comma is dropped.
    ['46370', ORDRE_INCONNU, '14/12/2026'],
    ['46370,75', ORDRE_INCONNU, '14/12/2026'],
    ['45716', ORDRE_INCONNU, '28/02/2025'],
    ['45717', ORDRE_INCONNU, '01/03/2025'],
  ])('reads %j as %s', (cellule, ordre, attendu) => {
    expect(lireDateTableur(cellule, ordre)).toEqual({ ok: true, date: attendu });
  });

  it.each<[string, OrdreColonne, string]>([
    ['05/06/26', MOIS_D_ABORD, messageDateAmbigue('05/06/26')],
    ['05/06/2026', MELANGE, messageDateAmbigue('05/06/2026')],
    ['13/14/26', ORDRE_INCONNU, messageDateIllisible('13/14/26')],
    ['31/02/2026', ORDRE_INCONNU, "La date 31/02/2026 n'existe pas dans le calendrier."],
    ['2026-02-31', ORDRE_INCONNU, "La date 2026-02-31 n'existe pas dans le calendrier."],
    ['02/31/26', ORDRE_INCONNU, "La date 02/31/26 n'existe pas dans le calendrier."],
    ['1850-01-01', ORDRE_INCONNU, "L'année doit être comprise entre 1900 et 2100."],
    // Too short for a day number: a year or a quantity in the wrong column.
    ['2026', ORDRE_INCONNU, messageDateIllisible('2026')],
    ['demain', ORDRE_INCONNU, messageDateIllisible('demain')],
    ['14/12', ORDRE_INCONNU, messageDateIllisible('14/12')],
  ])('refuses %j', (cellule, ordre, message) => {
    expect(lireDateTableur(cellule, ordre)).toEqual({ ok: false, message });
  });

  it('tells a column’s order from the cells that leave no doubt', () => {
    expect(ordreColonne(['05/06/26', '', '2026-12-14', '46370'])).toEqual(ORDRE_INCONNU);
    expect(ordreColonne(['05/06/26', '14/12/26'])).toEqual({ jourDAbord: true, moisDAbord: false });
    expect(ordreColonne(['05/06/26', '12/14/26 10:00'])).toEqual(MOIS_D_ABORD);
    expect(ordreColonne(['14/12/26', '12/14/26'])).toEqual(MELANGE);
  });
});
