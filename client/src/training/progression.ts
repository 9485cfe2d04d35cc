/**
 * Training progress per learner and module (store `formation`), the grading
 * of an evaluation with its best-note rule, and the practice-record counts.
 */
import { IDENTITE, MODULES, type DefinitionModule } from '../records/catalogue';
import type { Contexte } from '../records/contexte';
import { aujourdhui } from '../records/dates';
import { tableModule } from '../records/db';
import { construireIdsFormation, estFormation } from '../records/idsFormation';

/** Pass mark out of 20: the badge, the unlock, the state and the messages all use it. */
export const SEUIL_REUSSITE = 14;

export type EtatProgression = 'reussi' | 'en_cours';

/** A stored progress record. */
export interface ProgressionModule {
  id: string;
  apprenant_id: string;
  module_id: string;
  etat: EtatProgression;
  note: number;
  date_reussite?: string;
  date_delivrance?: string;
  reference: string;
}

/** What the screen keeps of a stored record: only the members of the right type. */
export interface ProgressionLue {
  note?: number;
  date_reussite?: string;
  date_delivrance?: string;
  reference?: string;
}

export function idProgression(apprenant: string, moduleId: string): string {
  return `${apprenant}::${moduleId}`;
}

/** The last four digits of the millisecond clock, as record codes use them. */
function quatreChiffres(ms: number): string {
  return String(Math.trunc(ms)).padStart(4, '0').slice(-4);
}

export function referenceCertificat(moduleId: string, ms: number): string {
  return `CERT-${IDENTITE.abreviation}-${moduleId.toUpperCase()}-${quatreChiffres(ms)}`;
}

export function referenceDiplome(ms: number): string {
  return `DIPL-${IDENTITE.abreviation}-${quatreChiffres(ms)}`;
}

/** A stored record read defensively: older or imported data may hold anything. */
export function lireProgressionStockee(ligne: unknown): ProgressionLue {
  if (typeof ligne !== 'object' || ligne === null) return {};
  const l = ligne as Record<string, unknown>;
  const lue: ProgressionLue = {};
  if (typeof l.note === 'number' && Number.isFinite(l.note)) lue.note = l.note;
  if (typeof l.date_reussite === 'string') lue.date_reussite = l.date_reussite;
  if (typeof l.date_delivrance === 'string') lue.date_delivrance = l.date_delivrance;
  if (typeof l.reference === 'string') lue.reference = l.reference;
  return lue;
}

/**
 * The record after an attempt: the best note is kept, the reference is the
 * first one ever given, and the dates are those of the first pass.
 */
export function progressionApres(
  precedente: ProgressionLue | undefined,
  apprenant: string,
  moduleId: string,
  score: number,
  ms: number,
): ProgressionModule {
  const note = Math.max(precedente?.note ?? 0, score);
  const reussi = note >= SEUIL_REUSSITE;
  const record: ProgressionModule = {
    id: idProgression(apprenant, moduleId),
    apprenant_id: apprenant,
    module_id: moduleId,
    etat: reussi ? 'reussi' : 'en_cours',
    note,
    reference: precedente?.reference ?? referenceCertificat(moduleId, ms),
  };
  const jour = aujourdhui(new Date(ms));
  const dateReussite = precedente?.date_reussite ?? (reussi ? jour : undefined);
  const dateDelivrance = precedente?.date_delivrance ?? (reussi ? jour : undefined);
  if (dateReussite !== undefined) record.date_reussite = dateReussite;
  if (dateDelivrance !== undefined) record.date_delivrance = dateDelivrance;
  return record;
}

/**
 * Stores an attempt. The previous record is read in the write's own
 * transaction, not taken from what the screen last showed: another tab or
 * a stale screen can then never lower a note or move its dates and reference.
 */
export async function enregistrerTentative(ctx: Contexte, apprenant: string, moduleId: string, score: number): Promise<ProgressionModule> {
  const id = idProgression(apprenant, moduleId);
  return ctx.db.transaction('rw', ctx.db.formation, async () => {
    const stockee = await ctx.db.formation.get(id);
    const record = progressionApres(stockee === undefined ? undefined : lireProgressionStockee(stockee), apprenant, moduleId, score, ctx.maintenant());
    await ctx.db.formation.put({ ...record });
    return record;
  });
}

/** The learner's progress per module id. */
export async function lireProgressions(ctx: Contexte, apprenant: string): Promise<Record<string, ProgressionLue>> {
  const lignes = await ctx.db.formation.toArray();
  const parModule: Record<string, ProgressionLue> = {};
  for (const ligne of lignes) {
    if (String(ligne.apprenant_id) !== apprenant || typeof ligne.module_id !== 'string') continue;
    parModule[ligne.module_id] = lireProgressionStockee(ligne);
  }
  return parModule;
}

/** Practice records per module id, whoever made them on this device. */
export async function compterFichesFormation(ctx: Contexte, modules: readonly DefinitionModule[] = MODULES): Promise<Record<string, number>> {
  const listes = await construireIdsFormation(ctx);
  const stores = modules.map((m) => tableModule(ctx.db, m.table));
  const comptes = await ctx.db.transaction('r', stores, () =>
    Promise.all(
      modules.map(async (m) => {
        const ids = listes[m.table] ?? [];
        // The list may name a record since turned real or deleted: each is checked.
        const lus = ids.length === 0 ? [] : await tableModule(ctx.db, m.table).bulkGet(ids);
        return [m.id, lus.filter(estFormation).length] as const;
      }),
    ),
  );
  return Object.fromEntries(comptes);
}

export function estReussi(p: ProgressionLue | undefined): boolean {
  return p?.note !== undefined && p.note >= SEUIL_REUSSITE;
}
