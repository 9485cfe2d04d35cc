/**
 * Dates as spreadsheets write them into CSV files, read into the business
 * form "JJ/MM/AAAA": ISO dates, day/month/year with two- or four-digit
 * years, month/day/year when the day (above 12) leaves no doubt, and the
 * spreadsheet's own day numbers. What cannot be read for sure is refused
 * with the reason, never guessed.
 */
import { verifierDateStricte } from '../records/dates';

export type LectureDate = { ok: true; date: string } | { ok: false; message: string };

/** What a date column shows of its order: some day above 12 first, or some day above 12 second. */
export interface OrdreColonne {
  jourDAbord: boolean;
  moisDAbord: boolean;
}

export const ORDRE_INCONNU: OrdreColonne = { jourDAbord: false, moisDAbord: false };

export const messageDateIllisible = (cellule: string) => `« ${cellule} » n’est pas une date lisible (attendu JJ/MM/AAAA).`;
export const messageDateAmbigue = (cellule: string) =>
  `« ${cellule} » : jour et mois ambigus (d’autres dates de la colonne sont écrites mois/jour). Écrivez-la JJ/MM/AAAA.`;

// A time after the date ("14/12/2026 00:00", "2026-12-14T00:00:00.000Z") is dropped.
const HEURE = /^(\S+)(?:[ T]\d{1,2}:\d{2}(?::\d{2}(?:[.,]\d+)?)?\s*Z?)$/;
const ANNEE_D_ABORD = /^(\d{4})[-/.](\d{1,2})[-/.](\d{1,2})$/;
const ANNEE_A_LA_FIN = /^(\d{1,2})[-/.](\d{1,2})[-/.](\d{2}|\d{4})$/;
// Spreadsheet day numbers: five digits cover 1927 to 2173, which holds every date of a farm's books;
// shorter numbers are more likely a year or a quantity typed in the wrong column.
const NUMERO_DE_JOUR = /^(\d{5})(?:[.,]\d+)?$/;
// Day 0 of spreadsheets (their 1900 calendar counts a 29/02/1900 that never was, hence the 30th).
const JOUR_ZERO_UTC = Date.UTC(1899, 11, 30);
const JOUR_MS = 86_400_000;

const deux = (n: number) => String(n).padStart(2, '0');

/** A two-digit year as spreadsheets read it: 00-29 are 2000-2029, 30-99 are 1930-1999. */
function anneeComplete(texte: string): number {
  const n = Number(texte);
  if (texte.length === 4) return n;
  return n < 30 ? 2000 + n : 1900 + n;
}

function sansHeure(texte: string): string {
  return HEURE.exec(texte)?.[1] ?? texte;
}

/** The two leading numbers of a day/month/year cell, or null for any other form. */
function jourEtMois(cellule: string): [number, number] | null {
  const m = ANNEE_A_LA_FIN.exec(sansHeure(cellule.trim()));
  return m === null ? null : [Number(m[1]), Number(m[2])];
}

/** The order the column's cells show; cells that tell nothing (both numbers up to 12) are skipped. */
export function ordreColonne(cellules: Iterable<string>): OrdreColonne {
  const ordre = { jourDAbord: false, moisDAbord: false };
  for (const cellule of cellules) {
    const jm = jourEtMois(cellule);
    if (jm === null) continue;
    const [a, b] = jm;
    if (a > 12 && b <= 12) ordre.jourDAbord = true;
    if (b > 12 && a <= 12) ordre.moisDAbord = true;
  }
  return ordre;
}

function verifiee(jour: number, mois: number, annee: number, cellule: string): LectureDate {
  const date = `${deux(jour)}/${deux(mois)}/${String(annee).padStart(4, '0')}`;
  const r = verifierDateStricte(date);
  if (r.valide) return { ok: true, date };
  // The calendar's own reason, about the date as the file wrote it.
  return { ok: false, message: r.message.replace(date, cellule) };
}

/**
 * One non-empty date cell read as "JJ/MM/AAAA". `ordre` is what the rest of
 * the column shows: a day/month cell whose numbers both fit a month is read
 * day first, as French spreadsheets write it, unless the column elsewhere
 * writes the month first; then it is ambiguous and refused.
 */
export function lireDateTableur(cellule: string, ordre: OrdreColonne = ORDRE_INCONNU): LectureDate {
  const texte = sansHeure(cellule.trim());

  const iso = ANNEE_D_ABORD.exec(texte);
  if (iso !== null) return verifiee(Number(iso[3]), Number(iso[2]), Number(iso[1]), cellule);

  const dmy = ANNEE_A_LA_FIN.exec(texte);
  if (dmy !== null) {
    const a = Number(dmy[1]);
    const b = Number(dmy[2]);
    const annee = anneeComplete(dmy[3] ?? '');
    if (a > 12 && b > 12) return { ok: false, message: messageDateIllisible(cellule) };
    // Month first only when the second number cannot be a month.
    if (b > 12) return verifiee(b, a, annee, cellule);
    if (a <= 12 && a !== b && ordre.moisDAbord) return { ok: false, message: messageDateAmbigue(cellule) };
    return verifiee(a, b, annee, cellule);
  }

  const numero = NUMERO_DE_JOUR.exec(texte);
  if (numero !== null) {
    const d = new Date(JOUR_ZERO_UTC + Number(numero[1]) * JOUR_MS);
    return verifiee(d.getUTCDate(), d.getUTCMonth() + 1, d.getUTCFullYear(), cellule);
  }
  return { ok: false, message: messageDateIllisible(cellule) };
}
