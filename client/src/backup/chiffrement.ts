/**
 * Key derivation and encryption of backups: PBKDF2-HMAC-SHA-256 over the
 * passphrase's UTF-8 bytes gives a 256-bit AES-GCM key; the ciphertext
 * carries its 128-bit tag at the end, with no additional data. Runs in the
 * platform's cryptographic service, off the page's thread.
 *
 * The passphrase is never stored, logged or put into an error message.
 */
import { FichierInvalide, type Enveloppe, type EnveloppeLue } from './enveloppe';
import { utf8 } from './octets';

export const ITERATIONS_PBKDF2 = 600_000;
/** Counts from a file above this would keep the device busy for minutes. */
export const ITERATIONS_MAX = 10_000_000;
export const LONGUEUR_MIN_PHRASE = 6;
export const ERREUR_PHRASE_COURTE = 'La phrase de sauvegarde doit contenir au moins 6 caractères.';

const OCTETS_SEL = 16;
const OCTETS_IV = 12;

/** Raised when no form of the passphrase opens the file (wrong phrase or altered bytes). */
export class PhraseIncorrecte extends Error {
  constructor() {
    super('Phrase secrète incorrecte ou données altérées.');
    this.name = 'PhraseIncorrecte';
  }
}

function sousCrypto(): SubtleCrypto {
  const subtil = (globalThis.crypto as Crypto | undefined)?.subtle;
  if (subtil === undefined) throw new Error('Chiffrement indisponible sur cet appareil.');
  return subtil;
}

/** A view over its own buffer, as Web Crypto's types want it. */
function tampon(octets: Uint8Array): Uint8Array<ArrayBuffer> {
  return octets.buffer instanceof ArrayBuffer ? (octets as Uint8Array<ArrayBuffer>) : new Uint8Array(octets);
}

async function deriverCle(
  phrase: string,
  sel: Uint8Array,
  iterations: number,
  usage: 'encrypt' | 'decrypt',
): Promise<CryptoKey> {
  const subtil = sousCrypto();
  const base = await subtil.importKey('raw', utf8(phrase), 'PBKDF2', false, ['deriveKey']);
  return subtil.deriveKey(
    { name: 'PBKDF2', salt: tampon(sel), iterations, hash: 'SHA-256' },
    base,
    { name: 'AES-GCM', length: 256 },
    false,
    [usage],
  );
}

/**
 * Encrypts the payload's bytes with a fresh salt and IV. The passphrase is
 * taken in Unicode NFC form, so that the same phrase typed on another device
 * (composed or decomposed accents) gives the same key.
 */
export async function chiffrerOctets(
  clair: Uint8Array,
  phrase: string,
  iterations: number = ITERATIONS_PBKDF2,
): Promise<Enveloppe> {
  if (typeof phrase !== 'string' || phrase.length < LONGUEUR_MIN_PHRASE) throw new Error(ERREUR_PHRASE_COURTE);
  const sel = crypto.getRandomValues(new Uint8Array(OCTETS_SEL));
  const iv = crypto.getRandomValues(new Uint8Array(OCTETS_IV));
  const cle = await deriverCle(phrase.normalize('NFC'), sel, iterations, 'encrypt');
  const chiffre = await sousCrypto().encrypt({ name: 'AES-GCM', iv, tagLength: 128 }, cle, tampon(clair));
  return { iterations, sel, iv, donnees: new Uint8Array(chiffre) };
}

/**
 * The iteration count of a file: 600 000 when absent or 0, else an integer
 * from 1 to 10 000 000. A crafted count could otherwise freeze the device.
 */
export function iterationsDuFichier(valeur: unknown): number {
  if (valeur === undefined || valeur === null || valeur === 0) return ITERATIONS_PBKDF2;
  if (typeof valeur !== 'number' || !Number.isInteger(valeur) || valeur < 1 || valeur > ITERATIONS_MAX) {
    throw new FichierInvalide('Nombre d’itérations invalide.');
  }
  return valeur;
}

/**
 * Decrypts a file's bytes with the passphrase as typed, then in NFC form
 * (files made before passphrases were normalised, or on a device that
 * types decomposed accents). Fails with `PhraseIncorrecte` when the tag
 * never verifies.
 */
export async function dechiffrerOctets(e: EnveloppeLue, phrase: string): Promise<Uint8Array> {
  const iterations = iterationsDuFichier(e.iterations);
  if (e.sel.length === 0 || e.iv.length === 0) throw new FichierInvalide();
  const formes = [phrase];
  const nfc = phrase.normalize('NFC');
  if (nfc !== phrase) formes.push(nfc);
  for (const forme of formes) {
    const cle = await deriverCle(forme, e.sel, iterations, 'decrypt');
    try {
      const clair = await sousCrypto().decrypt(
        { name: 'AES-GCM', iv: tampon(e.iv), tagLength: 128 },
        cle,
        tampon(e.donnees),
      );
      return new Uint8Array(clair);
    } catch {
      // Wrong key or altered bytes: the next form, if any.
    }
  }
  throw new PhraseIncorrecte();
}
