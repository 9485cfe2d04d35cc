/**
 * Encrypted backups: the module tables and the organisation profile in one
 * file, encrypted with a key derived from a passphrase typed each time.
 * Restoring replaces every table present in the file.
 *
 * All slow work (reading, decryption, parsing) ends before the database is
 * touched; the replacement itself is one transaction, so a failure leaves
 * the database as it was.
 */
import { IDENTITE, MODULES, nomCourtModule } from '../records/catalogue';
import { texteInstant, type Contexte } from '../records/contexte';
import { profilAvecDefauts, type ProfilOrganisation } from '../records/profil';
import { tableModule } from '../records/db';
import { lireTable, remplacerTablesModules } from '../records/store';
import type { ResultatFichier } from '../host/fichiers';
import { enregistrementsValides, estObjet, phraseIgnores } from './assainir';
import { chiffrerOctets, dechiffrerOctets, LONGUEUR_MIN_PHRASE } from './chiffrement';
import { FichierInvalide, lireEnveloppe, morceauxEnveloppe } from './enveloppe';
import { enregistrerMorceaux } from './fichier';
import { ceder, concatener, sansProgression, utf8, type Progression } from './octets';
import { noterSauvegarde } from './sauvegardeSuivi';

export const TYPE_FICHIER = 'application/json';
export const ERREUR_PHRASE = 'La phrase secrète doit contenir au moins 6 caractères.';
export const ERREUR_RESTAURATION = 'Phrase secrète incorrecte ou fichier de sauvegarde invalide.';
export const ECHEC_SAUVEGARDE = 'Échec de la sauvegarde.';
export const ERREUR_PHRASES_DIFFERENTES = 'Les deux phrases secrètes ne sont pas identiques : saisissez la même phrase deux fois.';

/** The database refused the replacement: its transaction left everything as it was. */
export function echecEcritureRestauration(detail: string): string {
  return `La restauration a échoué${detail === '' ? '' : ` : ${detail}`}. Aucune donnée n'a été modifiée.`;
}

export const ETAPE_LECTURE_FICHES = 'Lecture des fiches';
export const ETAPE_CHIFFREMENT = 'Chiffrement';
export const ETAPE_LECTURE_FICHIER = 'Lecture du fichier';
export const ETAPE_DECHIFFREMENT = 'Déchiffrement';
export const ETAPE_RESTAURATION = 'Restauration des fiches';

/** Records serialised per slice of the payload. */
const ENREGISTREMENTS_PAR_TRANCHE = 500;

/** About 8.6 bytes of file per byte of ciphertext (one decimal number per indented line). */
const OCTETS_FICHIER_PAR_OCTET = 8.6;

export function nomFichierSauvegarde(ms: number): string {
  return `${IDENTITE.prefixeFichier}-sauvegarde-${ms}.kestor.json`;
}

/**
 * The dialog's check before any work: the error to show, or null. On export
 * the phrase is typed twice, compared in the form the key is derived from
 * (NFC), so a typing slip cannot lock the file away for good.
 */
export function erreurPhrase(phrase: string, confirmation?: string): string | null {
  if (phrase.length < LONGUEUR_MIN_PHRASE) return ERREUR_PHRASE;
  if (confirmation !== undefined && confirmation.normalize('NFC') !== phrase.normalize('NFC')) return ERREUR_PHRASES_DIFFERENTES;
  return null;
}

/**
 * The payload as compact JSON in UTF-8: `application`, `exporte_le`,
 * `structure`, then every record of each module table in catalogue order
 * (examples and training records included). Built table by table in slices,
 * giving the same bytes as serialising the whole object at once.
 */
export async function octetsContenu(
  ctx: Contexte,
  profil: ProfilOrganisation,
  onProgres: Progression = sansProgression,
): Promise<Uint8Array<ArrayBuffer>> {
  const morceaux: Uint8Array[] = [
    utf8(
      `{"application":${JSON.stringify(IDENTITE.identifiantPaquet)},"exporte_le":${JSON.stringify(texteInstant(ctx.maintenant()))},"structure":${JSON.stringify(profil)}`,
    ),
  ];
  for (const [rang, module] of MODULES.entries()) {
    onProgres(ETAPE_LECTURE_FICHES, rang / MODULES.length);
    const enregistrements = await lireTable(ctx, module.table);
    morceaux.push(utf8(`,${JSON.stringify(module.table)}:[`));
    for (let debut = 0; debut < enregistrements.length; debut += ENREGISTREMENTS_PAR_TRANCHE) {
      const tranche = enregistrements.slice(debut, debut + ENREGISTREMENTS_PAR_TRANCHE);
      morceaux.push(utf8((debut === 0 ? '' : ',') + tranche.map((e) => JSON.stringify(e)).join(',')));
      await ceder();
    }
    morceaux.push(utf8(']'));
  }
  morceaux.push(utf8('}'));
  return concatener(morceaux);
}

/** Encrypts the payload, then wipes its plaintext: nothing of it outlives the encryption. */
async function chiffrerContenu(clair: Uint8Array, phrase: string, onProgres: Progression) {
  onProgres(ETAPE_CHIFFREMENT, null);
  try {
    return await chiffrerOctets(clair, phrase);
  } finally {
    clair.fill(0);
  }
}

/**
 * Builds, encrypts and saves a backup. Throws when building or encrypting
 * fails; a failed save comes back as its own result. Only a saved file
 * becomes this device's last backup.
 */
export async function exporterSauvegarde(
  ctx: Contexte,
  profil: ProfilOrganisation,
  phrase: string,
  onProgres: Progression = sansProgression,
): Promise<ResultatFichier> {
  const debut = ctx.maintenant();
  const enveloppe = await chiffrerContenu(await octetsContenu(ctx, profil, onProgres), phrase, onProgres);
  const resultat = await enregistrerMorceaux(
    nomFichierSauvegarde(ctx.maintenant()),
    TYPE_FICHIER,
    morceauxEnveloppe(enveloppe),
    enveloppe.donnees.length * OCTETS_FICHIER_PAR_OCTET,
    onProgres,
  );
  if (!resultat.ok) return resultat;
  // The moment the records were read, not the end of the save: a record made
  // while the file was written is not in it.
  noterSauvegarde(texteInstant(debut));
  return { ...resultat, message: `Sauvegarde chiffrée AES-256-GCM créée. ${resultat.message}` };
}

export interface ResultatRestaurationSauvegarde {
  tables: number;
  lignes: number;
  /** Records and table members left out (no text id, not an object, not a list). */
  ignores: number;
  /** The restored profile laid over the defaults, when the file had one. */
  profil?: ProfilOrganisation;
  message: string;
}

/**
 * What a decrypted payload may write: each module table present as a list,
 * its valid records only; the profile when it is an object.
 */
function contenuARestaurer(contenu: Record<string, unknown>): { propre: Record<string, unknown>; ignores: number } {
  const propre: Record<string, unknown> = {};
  let ignores = 0;
  for (const module of MODULES) {
    if (!(module.table in contenu)) continue;
    const liste = contenu[module.table];
    if (!Array.isArray(liste)) {
      ignores += 1;
      continue;
    }
    const tri = enregistrementsValides(liste);
    propre[module.table] = tri.valides;
    ignores += tri.ignores;
  }
  if (estObjet(contenu.structure)) propre.structure = contenu.structure;
  return { propre, ignores };
}

/** A decrypted backup, checked and held until the user confirms the restore. */
export interface SauvegardeLue {
  /** The file's `exporte_le` when it is a text; files from other writers may lack it. */
  exporteLe: string | null;
  /** What the restore writes: each module table present as a list (valid records only), the profile. */
  contenu: Record<string, unknown>;
  ignores: number;
}

/**
 * Decrypts a backup file's bytes and checks its payload, writing nothing.
 * Throws `FichierInvalide` or `PhraseIncorrecte`.
 */
export async function lireSauvegarde(
  fichier: Uint8Array,
  phrase: string,
  onProgres: Progression = sansProgression,
): Promise<SauvegardeLue> {
  const enveloppe = await lireEnveloppe(fichier, (part) => {
    onProgres(ETAPE_LECTURE_FICHIER, part);
  });
  onProgres(ETAPE_DECHIFFREMENT, null);
  const clair = await dechiffrerOctets(enveloppe, phrase);
  let contenu: unknown;
  try {
    contenu = JSON.parse(new TextDecoder().decode(clair));
  } catch {
    throw new FichierInvalide();
  } finally {
    clair.fill(0);
  }
  if (!estObjet(contenu)) throw new FichierInvalide();
  const { propre, ignores } = contenuARestaurer(contenu);
  return { exporteLe: typeof contenu.exporte_le === 'string' ? contenu.exporte_le : null, contenu: propre, ignores };
}

/** One module as the restore will leave it: records now, and in the file (null: absent, kept as it is). */
export interface LigneApercuRestauration {
  moduleId: string;
  nom: string;
  actuelles: number;
  dansFichier: number | null;
}

/** What a restore would change, module by module, in catalogue order. */
export async function apercuRestauration(ctx: Contexte, lue: SauvegardeLue): Promise<LigneApercuRestauration[]> {
  return Promise.all(
    MODULES.map(async (module) => {
      const liste = lue.contenu[module.table];
      return {
        moduleId: module.id,
        nom: nomCourtModule(module),
        // Every stored record counts (examples and training too): the restore replaces them all.
        actuelles: await tableModule(ctx.db, module.table).count(),
        dansFichier: Array.isArray(liste) ? liste.length : null,
      };
    }),
  );
}

/** Writes a read backup in one transaction: the database's error, if any, leaves everything as it was. */
export async function appliquerSauvegarde(
  ctx: Contexte,
  lue: SauvegardeLue,
  utilisateur: string,
  onProgres: Progression = sansProgression,
): Promise<ResultatRestaurationSauvegarde> {
  onProgres(ETAPE_RESTAURATION, null);
  const r = await remplacerTablesModules(ctx, lue.contenu, utilisateur);
  const message = `Sauvegarde restaurée : ${r.tables} module(s), ${r.lignes} fiche(s).${phraseIgnores(lue.ignores)}`;
  return {
    tables: r.tables,
    lignes: r.lignes,
    ignores: lue.ignores,
    message,
    ...(r.structure === undefined ? {} : { profil: profilAvecDefauts(r.structure) }),
  };
}

/**
 * Decrypts a backup file's bytes and replaces the module tables it holds,
 * with no question asked (the dialog asks between the two steps).
 * Throws `FichierInvalide` or `PhraseIncorrecte` before touching the
 * database, or the database's error (then nothing was changed).
 */
export async function restaurerSauvegarde(
  ctx: Contexte,
  fichier: Uint8Array,
  phrase: string,
  utilisateur: string,
  onProgres: Progression = sansProgression,
): Promise<ResultatRestaurationSauvegarde> {
  return appliquerSauvegarde(ctx, await lireSauvegarde(fichier, phrase, onProgres), utilisateur, onProgres);
}
