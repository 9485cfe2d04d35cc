/**
 * CSV import in two steps: an analysis that writes nothing and tells the
 * user what the file holds (lines with problems, codes already in the
 * module), then the writing of the lines the user kept. The records an
 * import created can be taken back as long as nobody changed them.
 */
import {
  champCode,
  cleCode,
  codesDe,
  type DefinitionChamp,
  type DefinitionModule,
  type EnregistrementModule,
  type ValeursModule,
} from '../records/catalogue';
import type { Contexte } from '../records/contexte';
import { tableModule } from '../records/db';
import { supprimerEnregistrements } from '../records/store';
import { colonnesImport, enregistrementImporte, lireCsvNumerote } from './csv';
import { lireDateTableur, ordreColonne, type OrdreColonne } from './datesTableur';
import { ecrireEnregistrement, type CibleEcriture } from './donnees';

/** Why a line is a likely duplicate: its code is in the module, or an earlier line of the file has it. */
export type MotifDoublon = { type: 'module' } | { type: 'fichier'; ligne: number };

export interface LigneImport {
  /** Line of the file where the row begins (the header is line 1 of a plain file). */
  ligne: number;
  /** The record as it will be written. */
  enregistrement: ValeursModule;
  /** The record code given by the file, "" when the cell is absent or empty. */
  code: string;
  doublon: MotifDoublon | null;
  /** A date of the line cannot be read for sure: the line is shown, never written. */
  dateIllisible: boolean;
}

export interface ProblemeImport {
  ligne: number;
  /** The column's header text as written in the file, or the field's label. */
  colonne: string;
  message: string;
}

export interface AnalyseImport {
  lignes: LigneImport[];
  problemes: ProblemeImport[];
  /** Header cells that name no field of the module. */
  colonnesIgnorees: string[];
  /** Required fields that no column fills and that get no automatic value. */
  colonnesManquantes: string[];
}

const TYPES_NOMBRE = new Set(['entier', 'montant', 'decimal']);

export const MESSAGE_OBLIGATOIRE_VIDE = 'Champ obligatoire vide.';
export const MESSAGE_NEGATIF = 'Nombre négatif : le formulaire ne l’accepte pas.';
export const messageNombreIllisible = (cellule: string) => `« ${cellule} » n’est pas un nombre : 0 sera enregistré.`;
export const messageHorsChoix = (cellule: string) => `« ${cellule} » ne fait pas partie des choix de la liste.`;

/** What is wrong with one cell, or null. Dates are read as the import reads them. */
function problemeCellule(champ: DefinitionChamp, cellule: string, ordre: OrdreColonne | undefined): string | null {
  if (cellule === '') return champ.obligatoire && champ.auto === undefined && champ.zeroSiVide !== true ? MESSAGE_OBLIGATOIRE_VIDE : null;
  if (TYPES_NOMBRE.has(champ.type)) {
    const n = Number(cellule.replace(/\s/g, '').replace(',', '.'));
    if (!Number.isFinite(n)) return messageNombreIllisible(cellule);
    return n < 0 ? MESSAGE_NEGATIF : null;
  }
  if (champ.type === 'date') {
    const r = lireDateTableur(cellule, ordre);
    return r.ok ? null : r.message;
  }
  if ((champ.type === 'select' || champ.type === 'statut') && champ.options !== undefined && !champ.options.includes(cellule)) {
    return messageHorsChoix(cellule);
  }
  return null;
}

/**
 * Reads the file's text and tells what an import would write, without
 * writing anything. `existants` are the module's records as the screen
 * shows them (a code among them makes a likely duplicate); `pris` holds
 * every code of the module (keys of `cleCode`), which the codes given to
 * lines without one avoid, as they avoid the file's own codes and each
 * other. Returns null for a file without data lines. Throws the parser's
 * error for an unreadable file.
 */
export function analyserImport(
  module: DefinitionModule,
  texte: string,
  existants: readonly Readonly<Record<string, unknown>>[],
  maintenant: Date,
  pris: ReadonlySet<string> = new Set(),
): AnalyseImport | null {
  const [entete, ...rangees] = lireCsvNumerote(texte);
  if (entete === undefined || rangees.length === 0) return null;
  const colonnes = colonnesImport(module, entete.cellules);
  const champs = new Map(module.champs.map((c) => [c.cle, c]));

  const colonnesIgnorees = entete.cellules.filter((c, i) => colonnes[i] === null && c !== '');
  const couvertes = new Set(colonnes);
  const colonnesManquantes = module.champs
    .filter((c) => c.obligatoire && c.auto === undefined && c.zeroSiVide !== true && c.type !== 'calcule' && !couvertes.has(c.cle))
    .map((c) => c.libelle);

  // A field named by several columns takes the last one, as the record does.
  const derniereColonne = new Map<string, number>();
  colonnes.forEach((cle, i) => {
    if (cle !== null) derniereColonne.set(cle, i);
  });
  const cellulesDe = (cle: string) => {
    const i = derniereColonne.get(cle);
    return i === undefined ? [] : rangees.map((r) => r.cellules[i] ?? '');
  };

  const code = champCode(module);
  const codesModule = codesDe(module, existants);
  const colonneCode = code === undefined ? undefined : derniereColonne.get(code.cle);
  // Codes drawn for lines without one avoid the module's codes, the file's and each other.
  const codesTires = new Set([...pris, ...codesModule]);
  if (code !== undefined) for (const c of cellulesDe(code.cle)) if (c.trim() !== '') codesTires.add(cleCode(c));
  // Each date column is read in the order its other cells show.
  const ordres = new Map<string, OrdreColonne>();
  for (const champ of module.champs) if (champ.type === 'date') ordres.set(champ.cle, ordreColonne(cellulesDe(champ.cle)));

  const premiereLigneDuCode = new Map<string, number>();
  const problemes: ProblemeImport[] = [];
  const lignes = rangees.map(({ ligne, cellules }): LigneImport => {
    const enregistrement = enregistrementImporte(module, colonnes, cellules, maintenant, codesTires, ordres);
    if (code !== undefined) {
      const v = enregistrement[code.cle];
      if (typeof v === 'string') codesTires.add(cleCode(v));
    }
    let dateIllisible = false;
    for (const [cle, i] of derniereColonne) {
      const champ = champs.get(cle);
      if (champ === undefined || champ.type === 'calcule') continue;
      const message = problemeCellule(champ, cellules[i] ?? '', ordres.get(cle));
      if (message === null) continue;
      problemes.push({ ligne, colonne: entete.cellules[i] ?? champ.libelle, message });
      if (champ.type === 'date') dateIllisible = true;
    }

    const valeurCode = colonneCode === undefined ? '' : (cellules[colonneCode] ?? '');
    let doublon: MotifDoublon | null = null;
    // A line that will not be written repeats nothing and is repeated by nothing.
    if (valeurCode !== '' && !dateIllisible) {
      const cle = cleCode(valeurCode);
      const premiere = premiereLigneDuCode.get(cle);
      if (codesModule.has(cle)) doublon = { type: 'module' };
      else if (premiere !== undefined) doublon = { type: 'fichier', ligne: premiere };
      else premiereLigneDuCode.set(cle, ligne);
    }
    return { ligne, enregistrement, code: valeurCode, doublon, dateIllisible };
  });
  return { lignes, problemes, colonnesIgnorees, colonnesManquantes };
}

/** The lines an import may write: every line whose dates were read, without the likely duplicates if asked. */
export function lignesImportables(analyse: AnalyseImport, sansDoublons: boolean): LigneImport[] {
  return analyse.lignes.filter((l) => !l.dateIllisible && (!sansDoublons || l.doublon === null));
}

/** Lines left out because a date could not be read. */
export function lignesDatesIllisibles(analyse: AnalyseImport): number {
  return analyse.lignes.filter((l) => l.dateIllisible).length;
}

/** Number of distinct lines that have at least one problem. */
export function lignesAvecProblemes(analyse: AnalyseImport): number {
  return new Set(analyse.problemes.map((p) => p.ligne)).size;
}

export function doublons(analyse: AnalyseImport): LigneImport[] {
  return analyse.lignes.filter((l) => l.doublon !== null);
}

// ---------------------------------------------------------------------------
// Writing and taking back

/** A record written by an import, as it was written. */
export interface CreationImport {
  id: string;
  op_uuid: string;
}

export interface ResultatImport {
  importes: number;
  /** Records written to the local store; empty for writes sent to the owner's device. */
  crees: CreationImport[];
  /** The error that stopped the import; the lines written before it stay. */
  erreur: unknown;
}

/** Writes the lines one by one as ordinary saves, so each has its own journal entry. */
export async function ecrireLignes(cible: CibleEcriture, lignes: readonly LigneImport[]): Promise<ResultatImport> {
  const local = cible.formation || cible.mutation === undefined;
  const resultat: ResultatImport = { importes: 0, crees: [], erreur: null };
  try {
    for (const l of lignes) {
      const r = await ecrireEnregistrement(cible, l.enregistrement);
      if (!r.sauve) continue;
      resultat.importes += 1;
      const { id, op_uuid } = r.enregistrement;
      if (local && typeof id === 'string' && typeof op_uuid === 'string') resultat.crees.push({ id, op_uuid });
    }
  } catch (e) {
    resultat.erreur = e;
  }
  return resultat;
}

/** Whether every record of the import is still as the import wrote it. */
export function importIntact(crees: readonly CreationImport[], enregistrements: readonly EnregistrementModule[]): boolean {
  const parId = new Map(enregistrements.map((e) => [e.id, e]));
  return crees.every((c) => parId.get(c.id)?.op_uuid === c.op_uuid);
}

export type ResultatAnnulation = { ok: true; supprimes: number } | { ok: false; message: string };

export const messageAnnulationRefusee = (n: number) =>
  `Import non annulé : ${n} enregistrement(s) importé(s) ont été modifiés ou supprimés depuis. Rien n’a été supprimé.`;

/**
 * Deletes exactly the records an import created, in one journaled deletion,
 * provided none was changed or deleted since (a save gives a record a new
 * `op_uuid`). Check and deletion share one transaction, so a change cannot
 * slip in between.
 */
export async function annulerImport(
  ctx: Contexte,
  table: string,
  crees: readonly CreationImport[],
  utilisateur: string,
): Promise<ResultatAnnulation> {
  if (crees.length === 0) return { ok: true, supprimes: 0 };
  const store = tableModule(ctx.db, table);
  return ctx.db.transaction('rw', [store, ctx.db.journal, ctx.db.meta], async () => {
    const lus = await store.bulkGet(crees.map((c) => c.id));
    const changes = crees.filter((c, i) => lus[i]?.op_uuid !== c.op_uuid).length;
    if (changes > 0) return { ok: false as const, message: messageAnnulationRefusee(changes) };
    const supprimes = await supprimerEnregistrements(ctx, table, crees.map((c) => c.id), utilisateur);
    return { ok: true as const, supprimes };
  });
}

// ---------------------------------------------------------------------------
// The last import of each module, kept for the life of the page

const derniers = new Map<string, CreationImport[]>();
const cleDernier = (table: string, formation: boolean) => `${table}|${String(formation)}`;

export function lireDernierImport(table: string, formation: boolean): readonly CreationImport[] | null {
  return derniers.get(cleDernier(table, formation)) ?? null;
}

export function retenirDernierImport(table: string, formation: boolean, crees: readonly CreationImport[] | null): void {
  if (crees === null || crees.length === 0) derniers.delete(cleDernier(table, formation));
  else derniers.set(cleDernier(table, formation), [...crees]);
}
