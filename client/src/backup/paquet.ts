/**
 * Synchronisation packages: the module records (training ones left out) and
 * the tombstones of a device, as an unencrypted JSON file that another device
 * merges into its own data. Conflicting records are set aside for the user.
 *
 * An import is all or nothing: the file is parsed and checked first, then
 * tombstones and merges run in one transaction. Only a file with
 * `version_format` 1 and `tables` as an object is a package: anything else is
 * refused before the database is touched.
 */
import { IDENTITE, MODULES, TABLES_MODULES, type EnregistrementModule } from '../records/catalogue';
import { texteInstant, uuidV4, type Contexte } from '../records/contexte';
import { tableModule } from '../records/db';
import { estFormation, majIdsFormation } from '../records/idsFormation';
import { appliquerTombstones, cleFiche, lireTable, lireTombstones, retirerTombstones, type Tombstone } from '../records/store';
import type { ResultatFichier } from '../host/fichiers';
import { ecrireStockage, lireStockage } from '../shell/stockage';
import { enregistrementsValides, estObjet, phraseIgnores } from './assainir';
import { conflitSuppression, fusionnerTable, nomsComptes, type ConflitSync } from './conflits';
import { enregistrerMorceaux } from './fichier';
import { ceder, sansProgression, utf8, type Progression } from './octets';

export const VERSION_FORMAT = 1;
export const ERREUR_IMPORT = 'Fichier de synchronisation invalide.';
export const ERREUR_PAS_UN_PAQUET = "Ce fichier n'est pas un paquet de synchronisation KESTOR.";
export const ERREUR_SAUVEGARDE_CHIFFREE =
  'Ce fichier est une sauvegarde chiffrée : utilisez « Restaurer sauvegarde » dans Paramètres.';
export const ETAPE_LECTURE_PAQUET = 'Lecture du paquet';
export const ETAPE_FUSION = 'Fusion des fiches';

/** localStorage key of this device's identifier, written into packages (never read back on import). */
export const CLE_APPAREIL = 'kestor-appareil';

const ENREGISTREMENTS_PAR_TRANCHE = 500;

export function nomFichierPaquet(ms: number): string {
  return `sync-${IDENTITE.prefixeFichier}-${ms}.json`;
}

/** A short identifier of this device, made once; a fresh one when storage is refused. */
export function identifiantAppareil(): string {
  const connu = lireStockage(CLE_APPAREIL);
  if (connu !== null && /^[0-9a-f]{8}$/.test(connu)) return `appareil-${connu}`;
  const nouveau = uuidV4().slice(0, 8);
  ecrireStockage(CLE_APPAREIL, nouveau);
  return `appareil-${nouveau}`;
}

/** `JSON.stringify(valeur, null, 2)` as it appears nested `marge` spaces deep. */
function indente(valeur: unknown, marge: number): string {
  return JSON.stringify(valeur, null, 2).replaceAll('\n', `\n${' '.repeat(marge)}`);
}

export interface Paquet {
  morceaux: Uint8Array<ArrayBuffer>[];
  taille: number;
  tombstones: number;
}

/**
 * The package as UTF-8 slices: the same bytes as
 * `JSON.stringify(paquet, null, 2)`, built record by record so a large table
 * never becomes one string.
 */
export async function construirePaquet(
  ctx: Contexte,
  appareil: string,
  onProgres: Progression = sansProgression,
): Promise<Paquet> {
  const morceaux: Uint8Array<ArrayBuffer>[] = [
    utf8(
      `{\n  "version_format": ${VERSION_FORMAT},\n  "appareil_emetteur": ${JSON.stringify(appareil)},\n  "genere_le": ${JSON.stringify(texteInstant(ctx.maintenant()))},\n  "tables": {\n`,
    ),
  ];
  for (const [rang, module] of MODULES.entries()) {
    onProgres(ETAPE_LECTURE_PAQUET, rang / MODULES.length);
    const enregistrements = (await lireTable(ctx, module.table)).filter((e) => !estFormation(e));
    const fin = rang === MODULES.length - 1 ? '\n' : ',\n';
    if (enregistrements.length === 0) {
      morceaux.push(utf8(`    ${JSON.stringify(module.table)}: []${fin}`));
      continue;
    }
    morceaux.push(utf8(`    ${JSON.stringify(module.table)}: [\n`));
    for (let debut = 0; debut < enregistrements.length; debut += ENREGISTREMENTS_PAR_TRANCHE) {
      const tranche = enregistrements.slice(debut, debut + ENREGISTREMENTS_PAR_TRANCHE);
      const texte = tranche.map((e) => `      ${indente(e, 6)}`).join(',\n');
      const suite = debut + ENREGISTREMENTS_PAR_TRANCHE < enregistrements.length ? ',\n' : '\n';
      morceaux.push(utf8(texte + suite));
      await ceder();
    }
    morceaux.push(utf8(`    ]${fin}`));
  }
  const tombstones = await lireTombstones(ctx);
  morceaux.push(utf8(`  },\n  "tombstones": ${indente(tombstones, 2)}\n}`));
  return { morceaux, taille: morceaux.reduce((n, m) => n + m.length, 0), tombstones: tombstones.length };
}

/** Builds the package and saves it (not opened afterwards); the outcome's message is ready to show. */
export async function exporterPaquet(ctx: Contexte, onProgres: Progression = sansProgression): Promise<ResultatFichier> {
  const paquet = await construirePaquet(ctx, identifiantAppareil(), onProgres);
  const resultat = await enregistrerMorceaux(
    nomFichierPaquet(ctx.maintenant()),
    'application/json',
    paquet.morceaux,
    paquet.taille,
    onProgres,
  );
  return resultat.ok
    ? {
        ...resultat,
        message: `Paquet de synchronisation exporté (incluant ${paquet.tombstones} suppression(s)). ${resultat.message}`,
      }
    : resultat;
}

export interface ResultatImport {
  ok: boolean;
  message: string;
  ajoutes: number;
  remplaces: number;
  supprimes: number;
  /** To append to the pending list, in table order. */
  conflits: ConflitSync[];
  ignores: number;
}

function echec(message = ERREUR_IMPORT): ResultatImport {
  return { ok: false, message, ajoutes: 0, remplaces: 0, supprimes: 0, conflits: [], ignores: 0 };
}

function estTombstone(valeur: unknown): valeur is Tombstone {
  return estObjet(valeur) && typeof valeur.table === 'string' && typeof valeur.id === 'string';
}

interface PaquetLu {
  tombstones: Tombstone[];
  tables: Map<string, EnregistrementModule[]>;
  ignores: number;
}

/** The encrypted backup's envelope, recognised by its own members. */
function estEnveloppeSauvegarde(o: Record<string, unknown>): boolean {
  return typeof o.algorithme === 'string' || (typeof o.kdf === 'string' && Array.isArray(o.donnees));
}

/**
 * Everything the import will write, checked before the database is touched;
 * the refusal's message when the file is not a package.
 */
function lirePaquet(texte: string): PaquetLu | string {
  let paquet: unknown;
  try {
    paquet = JSON.parse(texte);
  } catch {
    return ERREUR_IMPORT;
  }
  if (!estObjet(paquet)) return ERREUR_PAS_UN_PAQUET;
  const recues = paquet.tables;
  if (paquet.version_format !== VERSION_FORMAT || !estObjet(recues)) {
    return estEnveloppeSauvegarde(paquet) ? ERREUR_SAUVEGARDE_CHIFFREE : ERREUR_PAS_UN_PAQUET;
  }
  let ignores = 0;
  const tombstones: Tombstone[] = [];
  if (Array.isArray(paquet.tombstones)) {
    for (const t of paquet.tombstones as unknown[]) {
      if (estTombstone(t)) tombstones.push(t);
      else ignores += 1;
    }
  }
  const tables = new Map<string, EnregistrementModule[]>();
  for (const table of TABLES_MODULES) {
    if (!(table in recues)) continue;
    const liste = recues[table];
    if (!Array.isArray(liste)) {
      ignores += 1;
      continue;
    }
    const tri = enregistrementsValides(liste);
    tables.set(table, tri.valides);
    ignores += tri.ignores;
  }
  return { tombstones, tables, ignores };
}

async function texteDe(fichier: Blob | string): Promise<string> {
  return typeof fichier === 'string' ? fichier : fichier.text();
}

/**
 * Merges a package into the database: its tombstones first, then its records
 * table by table, stored exactly as they came. A tombstone deletes a local
 * record only when that record was not modified after the deletion (else the
 * pair is a conflict for the user), and never one that the package itself
 * carries: the sender has that record, so its tombstone is stale. A record
 * added or replaced loses its local tombstone. Never throws: a file that is
 * not a package or a failed write gives a message, and then nothing was
 * written.
 */
export async function importerPaquet(
  ctx: Contexte,
  fichier: Blob | string,
  utilisateur: string,
  onProgres: Progression = sansProgression,
): Promise<ResultatImport> {
  let lu: PaquetLu | string;
  try {
    onProgres(ETAPE_LECTURE_PAQUET, null);
    lu = lirePaquet(await texteDe(fichier));
  } catch {
    lu = ERREUR_IMPORT;
  }
  if (typeof lu === 'string') return echec(lu);
  const paquet = lu;
  const portees = new Set<string>();
  for (const [table, entrants] of paquet.tables) for (const e of entrants) portees.add(cleFiche(table, e.id));

  const stores = TABLES_MODULES.map((table) => tableModule(ctx.db, table));
  try {
    onProgres(ETAPE_FUSION, null);
    const noms = await nomsComptes(ctx);
    const bilan = await ctx.db.transaction('rw', [...stores, ctx.db.meta, ctx.db.journal], async () => {
      const tombes =
        paquet.tombstones.length > 0
          ? await appliquerTombstones(ctx, paquet.tombstones, utilisateur, portees)
          : { supprimes: 0, ecartees: [] };
      let ajoutes = 0;
      let remplaces = 0;
      const conflits: ConflitSync[] = tombes.ecartees.map((e) => conflitSuppression(e.tombstone, e.local, 'paquet', noms));
      const revenus = new Set<string>();
      for (const [table, entrants] of paquet.tables) {
        const store = tableModule(ctx.db, table);
        const locaux = await store.toArray();
        const fusion = fusionnerTable(locaux, entrants, table);
        await store.bulkPut(fusion.ajoutes);
        await store.bulkPut(fusion.remplaces);
        // Keep the list of training ids in step with what was written.
        const avant = new Map(locaux.map((e) => [e.id, estFormation(e)]));
        const ecrits = [...fusion.ajoutes, ...fusion.remplaces];
        for (const e of ecrits) revenus.add(cleFiche(table, e.id));
        const entres = ecrits.filter((e) => estFormation(e) && avant.get(e.id) !== true).map((e) => e.id);
        const sortis = new Set(ecrits.filter((e) => !estFormation(e) && avant.get(e.id) === true).map((e) => e.id));
        if (entres.length > 0 || sortis.size > 0) {
          await majIdsFormation(ctx, table, (ids) => [...ids.filter((id) => !sortis.has(id)), ...entres]);
        }
        ajoutes += fusion.ajoutes.length;
        remplaces += fusion.remplaces.length;
        conflits.push(...fusion.conflits);
      }
      await retirerTombstones(ctx, revenus);
      return { supprimes: tombes.supprimes, ajoutes, remplaces, conflits };
    });
    return {
      ok: true,
      ...bilan,
      ignores: paquet.ignores,
      message: `Synchronisation : ${bilan.ajoutes} ajouté(s), ${bilan.remplaces} mis à jour, ${bilan.supprimes} supprimé(s), ${bilan.conflits.length} conflit(s) à arbitrer.${phraseIgnores(paquet.ignores)}`,
    };
  } catch {
    return echec();
  }
}
