/**
 * CSV of a module's own fields, for spreadsheets: written with a BOM, ";" and
 * CR LF so that a French spreadsheet opens it as is; read back from files
 * written by the application, by a spreadsheet or by hand.
 */
import { avecCalcules, type DefinitionModule, type ValeursModule } from '../records/catalogue';
import { aujourdhui } from '../records/dates';
import { lireDateTableur, type OrdreColonne } from './datesTableur';

const BOM = '\ufeff';
export const TYPE_MIME_CSV = 'text/csv;charset=utf-8';

/** Thrown for a file that cannot be read as CSV; the screen shows its own message. */
export class ErreurCsv extends Error {}

// ---------------------------------------------------------------------------
// Writing

/** A stored value as text: numbers in plain digits with ".", absent values empty. */
function texteValeur(valeur: unknown): string {
  if (valeur === null || valeur === undefined) return '';
  if (typeof valeur === 'string') return valeur;
  if (typeof valeur === 'number' || typeof valeur === 'boolean') return String(valeur);
  return JSON.stringify(valeur);
}

export function celluleCsv(valeur: unknown): string {
  const texte = texteValeur(valeur);
  return /[;"\r\n]/.test(texte) ? `"${texte.replace(/"/g, '""')}"` : texte;
}

/** The file's text: BOM, header of labels, one row per record, CR LF between lines. */
export function ecrireCsv(module: DefinitionModule, enregistrements: readonly Readonly<Record<string, unknown>>[]): string {
  const lignes = [module.champs.map((c) => celluleCsv(c.libelle)).join(';')];
  for (const e of enregistrements) lignes.push(module.champs.map((c) => celluleCsv(e[c.cle])).join(';'));
  return BOM + lignes.join('\r\n');
}

/** "module1-01-12-2026.csv". */
export function nomFichierCsv(module: DefinitionModule, maintenant: Date = new Date()): string {
  return `${module.id}-${aujourdhui(maintenant).replace(/\//g, '-')}.csv`;
}

// ---------------------------------------------------------------------------
// Reading

export type EncodageCsv = 'utf-8' | 'windows-1252';

/**
 * The file's bytes as text. French spreadsheets save "CSV (séparateur :
 * point-virgule)" in Windows-1252, where "è" is one byte that is not valid
 * UTF-8: a file that is not valid UTF-8 is read as Windows-1252, so that
 * accents and the headers come through rather than replacement marks.
 */
export function decoderCsv(octets: Uint8Array): { texte: string; encodage: EncodageCsv } {
  try {
    return { texte: new TextDecoder('utf-8', { fatal: true }).decode(octets), encodage: 'utf-8' };
  } catch {
    const texte = new TextDecoder('windows-1252').decode(octets);
    return { texte: texte.replace(/[\u0080-\u009f]/g, (c) => WINDOWS_1252_80_9F[c.charCodeAt(0) - 0x80] ?? c), encodage: 'windows-1252' };
  }
}

// Bytes 0x80-0x9F of Windows-1252 ("€", "Œ", "–", "’"…). Some decoders (Node's among them) read the label
// as ISO-8859-1 and give control characters there; browsers already map them, and then nothing is left to do.
const WINDOWS_1252_80_9F = [
  '€', '\u0081', '‚', 'ƒ', '„', '…', '†', '‡', 'ˆ', '‰', 'Š', '‹', 'Œ', '\u008d', 'Ž', '\u008f',
  '\u0090', '‘', '’', '“', '”', '•', '–', '—', '˜', '™', 'š', '›', 'œ', '\u009d', 'ž', 'Ÿ',
];

/**
 * Splits the text into rows of trimmed cells. The separator is ";" when the
 * header line holds one, else ",". A double quote opens a quoted part
 * anywhere in a cell; inside it "" is one quote, and separators and line
 * breaks are part of the value, so a multi-line value written by the export
 * comes back whole. Blank lines are dropped. A quote left open at the end of
 * the file is an error rather than a silent merge of every following row.
 */
export function lireCsv(texte: string): string[][] {
  return lireCsvNumerote(texte).map((r) => r.cellules);
}

/** A row of the file and the line of the file where it begins (1-based, blank lines counted). */
export interface RangeeCsv {
  ligne: number;
  cellules: string[];
}

/** As `lireCsv`, keeping each row's line in the file so that messages can point at it. */
export function lireCsvNumerote(texte: string): RangeeCsv[] {
  const source = texte.startsWith(BOM) ? texte.slice(1) : texte;
  const premiere = source.split('\n').find((l) => l.trim() !== '') ?? '';
  const separateur = premiere.includes(';') ? ';' : ',';

  const rangees: RangeeCsv[] = [];
  let cellules: string[] = [];
  let cellule = '';
  let brut = '';
  let entreGuillemets = false;
  let ligne = 1;
  let debut = 1;

  const finirLigne = () => {
    cellules.push(cellule);
    if (brut.trim() !== '') rangees.push({ ligne: debut, cellules: cellules.map((c) => c.trim()) });
    cellules = [];
    cellule = '';
    brut = '';
  };

  for (let i = 0; i < source.length; i += 1) {
    const c = source.charAt(i);
    if (entreGuillemets) {
      brut += c;
      if (c === '\n') ligne += 1;
      if (c !== '"') cellule += c;
      else if (source.charAt(i + 1) === '"') {
        cellule += '"';
        brut += '"';
        i += 1;
      } else entreGuillemets = false;
      continue;
    }
    if (c === '"') {
      entreGuillemets = true;
      brut += c;
    } else if (c === separateur) {
      cellules.push(cellule);
      cellule = '';
      brut += c;
    } else if (c === '\n') {
      // CR LF: the CR belongs to the line end, not to the last cell.
      if (cellule.endsWith('\r')) cellule = cellule.slice(0, -1);
      finirLigne();
      ligne += 1;
      debut = ligne;
    } else {
      cellule += c;
      brut += c;
    }
  }
  if (entreGuillemets) throw new ErreurCsv('Guillemet non refermé en fin de fichier.');
  if (cellule.endsWith('\r')) cellule = cellule.slice(0, -1);
  finirLigne();
  return rangees;
}

/** For each header cell, the field it designates by key or by label (case-insensitive), or null. */
export function colonnesImport(module: DefinitionModule, entete: readonly string[]): (string | null)[] {
  return entete.map((cellule) => {
    const nom = cellule.toLowerCase();
    const champ =
      module.champs.find((c) => c.cle.toLowerCase() === nom) ?? module.champs.find((c) => c.libelle.toLowerCase() === nom);
    return champ?.cle ?? null;
  });
}

/** A number cell: no white space, first "," as decimal point; anything unreadable is 0. */
export function nombreCsv(cellule: string): number {
  const texte = cellule.replace(/\s/g, '').replace(',', '.');
  if (texte === '') return 0;
  const n = Number(texte);
  return Number.isFinite(n) ? n : 0;
}

const TYPES_NOMBRE = new Set(['entier', 'montant', 'decimal']);

/**
 * The record of one data row: mapped cells (dates as spreadsheets write them
 * read into "JJ/MM/AAAA"; a date that cannot be read stays as written, for
 * the preview to refuse), then computed fields and the automatic values of
 * the fields left empty: today, and a code that is not in `pris`. `ordres`
 * holds, per date field, the order its column shows.
 */
export function enregistrementImporte(
  module: DefinitionModule,
  colonnes: readonly (string | null)[],
  cellules: readonly string[],
  maintenant: Date = new Date(),
  pris: ReadonlySet<string> = new Set(),
  ordres: ReadonlyMap<string, OrdreColonne> = new Map(),
): ValeursModule {
  const valeurs: ValeursModule = { est_exemple: false };
  colonnes.forEach((cle, i) => {
    const cellule = cellules[i];
    if (cle === null || cellule === undefined) return;
    const champ = module.champs.find((c) => c.cle === cle);
    if (champ === undefined) return;
    if (TYPES_NOMBRE.has(champ.type)) valeurs[cle] = nombreCsv(cellule);
    else if (champ.type === 'date' && cellule !== '') {
      const lue = lireDateTableur(cellule, ordres.get(cle));
      valeurs[cle] = lue.ok ? lue.date : cellule;
    } else valeurs[cle] = cellule;
  });
  for (const champ of module.champs) {
    if (champ.type === 'calcule') continue;
    const v = valeurs[champ.cle];
    if ((v === undefined || v === null || v === '') && champ.auto) valeurs[champ.cle] = champ.auto(maintenant, pris);
  }
  return avecCalcules(module, valeurs);
}
