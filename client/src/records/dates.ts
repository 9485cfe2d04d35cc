/** Business dates: "JJ/MM/AAAA" text in the local calendar, with its checks and input mask. */

export const MESSAGE_FORMAT_DATE = 'Format attendu : JJ/MM/AAAA (ex. 20/11/2026).';
export const MESSAGE_MOIS = 'Le mois doit être compris entre 01 et 12.';
export const MESSAGE_ANNEE = "L'année doit être comprise entre 1900 et 2100.";
export const MESSAGE_JOUR = 'Le jour doit être compris entre 01 et 31.';
export const MESSAGE_DATE_OBLIGATOIRE = 'La date est obligatoire (format JJ/MM/AAAA).';

export function messageDateInexistante(texte: string): string {
  return `La date ${texte} n'existe pas dans le calendrier.`;
}

export type ResultatDate = { valide: true; iso: string } | { valide: false; message: string };
export type ResultatSaisieDate = { valide: true } | { valide: false; message: string };

const deux = (n: number): string => String(n).padStart(2, '0');

/** Today's local date as "JJ/MM/AAAA". */
export function aujourdhui(maintenant: Date = new Date()): string {
  return `${deux(maintenant.getDate())}/${deux(maintenant.getMonth() + 1)}/${String(maintenant.getFullYear()).padStart(4, '0')}`;
}

/** A local date and clock time: "14/12/2026 à 09:05". */
export function dateEtHeure(d: Date): string {
  return `${aujourdhui(d)} à ${deux(d.getHours())}:${deux(d.getMinutes())}`;
}

const FORMAT_STRICT = /^([0-9]{2})\/([0-9]{2})\/([0-9]{4})$/;
const DEBUT_ISO = /^([0-9]{4})-([0-9]{2})-([0-9]{2})/;

export function verifierDateStricte(texte: string): ResultatDate {
  const propre = texte.trim();
  const m = FORMAT_STRICT.exec(propre);
  if (!m) return { valide: false, message: MESSAGE_FORMAT_DATE };
  const [, jj = '', mm = '', aaaa = ''] = m;
  const jour = Number(jj);
  const mois = Number(mm);
  const annee = Number(aaaa);
  if (mois < 1 || mois > 12) return { valide: false, message: MESSAGE_MOIS };
  if (annee < 1900 || annee > 2100) return { valide: false, message: MESSAGE_ANNEE };
  // Building the date and reading it back rejects 31/02 and 00/05, which Date silently rolls over.
  const d = new Date(annee, mois - 1, jour);
  if (d.getFullYear() !== annee || d.getMonth() !== mois - 1 || d.getDate() !== jour) {
    return { valide: false, message: messageDateInexistante(propre) };
  }
  return { valide: true, iso: `${aaaa}-${mm}-${jj}` };
}

/** Check while typing: only what can already be told wrong is reported. */
export function verifierDateSaisie(texte: string, obligatoire: boolean): ResultatSaisieDate {
  if (texte.trim() === '') {
    return obligatoire ? { valide: false, message: MESSAGE_DATE_OBLIGATOIRE } : { valide: true };
  }
  const chiffres = texte.replace(/[^0-9]/g, '');
  if (chiffres.length >= 2) {
    const jour = Number(chiffres.slice(0, 2));
    if (jour < 1 || jour > 31) return { valide: false, message: MESSAGE_JOUR };
  }
  if (chiffres.length >= 4) {
    const mois = Number(chiffres.slice(2, 4));
    if (mois < 1 || mois > 12) return { valide: false, message: MESSAGE_MOIS };
  }
  if (texte.length === 10) {
    const strict = verifierDateStricte(texte);
    return strict.valide ? { valide: true } : strict;
  }
  return { valide: true };
}

/** Check when leaving a date input: strict, or the required message when empty. */
export function verifierDateSortie(texte: string, obligatoire: boolean): string | null {
  if (texte.trim() === '') return obligatoire ? MESSAGE_DATE_OBLIGATOIRE : null;
  const r = verifierDateStricte(texte);
  return r.valide ? null : r.message;
}

/** Input mask: a pasted ISO date is converted, anything else is rebuilt from its first eight digits. */
export function masqueDate(texte: string): string {
  const iso = DEBUT_ISO.exec(texte);
  if (iso) return `${iso[3] ?? ''}/${iso[2] ?? ''}/${iso[1] ?? ''}`;
  const c = texte.replace(/[^0-9]/g, '').slice(0, 8);
  if (c.length <= 2) return c;
  if (c.length <= 4) return `${c.slice(0, 2)}/${c.slice(2)}`;
  return `${c.slice(0, 2)}/${c.slice(2, 4)}/${c.slice(4)}`;
}

/** "YYYY-MM-DD…" becomes "DD/MM/YYYY"; any other text is returned unchanged. */
export function isoVersAffichage(texte: string): string {
  const iso = DEBUT_ISO.exec(texte);
  return iso ? `${iso[3] ?? ''}/${iso[2] ?? ''}/${iso[1] ?? ''}` : texte;
}

/** "JJ/MM/AAAA" → "AAAA-MM-JJ" by position, without checking; null for any other text. */
export function cleTriDate(texte: string): string | null {
  const m = FORMAT_STRICT.exec(texte);
  return m ? `${m[3] ?? ''}-${m[2] ?? ''}-${m[1] ?? ''}` : null;
}

/** The day, month or year segment under the caret, as [start, end) character positions. */
export function segmentDate(position: number): readonly [number, number] {
  if (position <= 2) return [0, 2];
  if (position <= 5) return [3, 5];
  return [6, 10];
}
