/**
 * The credential hash with which every PIN and password is stored and
 * compared, on the owner's device and in collaborators' browsers. The LAN
 * server compares its results as text, so the output form is fixed: 64
 * lower-case hex digits.
 */
import { pbkdf2Async } from '@noble/hashes/pbkdf2.js';
import { sha256 } from '@noble/hashes/sha2.js';
import { bytesToHex, hexToBytes, utf8ToBytes } from '@noble/hashes/utils.js';

export const ITERATIONS_PBKDF2 = 600_000;

const OCTETS_SEL = 16;
const OCTETS_HASH = 32;

/** A new salt: 16 random bytes as 32 lower-case hex digits. */
export function nouveauSel(): string {
  return bytesToHex(crypto.getRandomValues(new Uint8Array(OCTETS_SEL)));
}

/** Web Crypto when the page has it; undefined on plain-HTTP LAN pages. */
function subtilDisponible(): SubtleCrypto | undefined {
  // `crypto.subtle` is typed as always present, but it is undefined outside secure contexts.
  const subtil = (globalThis.crypto as Partial<Crypto> | undefined)?.subtle;
  return subtil ?? undefined;
}

export async function hacherWebCrypto(
  subtil: SubtleCrypto,
  secret: string,
  sel: Uint8Array<ArrayBuffer>,
  iterations: number,
): Promise<string> {
  const cle = await subtil.importKey('raw', utf8ToBytes(secret), 'PBKDF2', false, ['deriveBits']);
  const bits = await subtil.deriveBits({ name: 'PBKDF2', hash: 'SHA-256', salt: sel, iterations }, cle, OCTETS_HASH * 8);
  return bytesToHex(new Uint8Array(bits));
}

export async function hacherNoble(secret: string, sel: Uint8Array, iterations: number): Promise<string> {
  // The asynchronous form yields to the event loop now and then, so the
  // screen can show its "verifying" state on a slow phone.
  const octets = await pbkdf2Async(sha256, utf8ToBytes(secret), sel, { c: iterations, dkLen: OCTETS_HASH });
  return bytesToHex(octets);
}

/**
 * PBKDF2-HMAC-SHA-256 of the UTF-8 secret with the salt given as hex.
 * Rejects when the salt is not hex text of whole bytes.
 */
export function hacherSecret(secret: string, selHex: string, iterations = ITERATIONS_PBKDF2): Promise<string> {
  let sel: Uint8Array<ArrayBuffer>;
  try {
    sel = hexToBytes(selHex);
  } catch {
    return Promise.reject(new Error('Sel du compte illisible.'));
  }
  const subtil = subtilDisponible();
  return subtil === undefined ? hacherNoble(secret, sel, iterations) : hacherWebCrypto(subtil, secret, sel, iterations);
}

/** Plain text equality: a stored hash in another case never matches. */
export async function verifierSecret(secret: string, selHex: string, hashAttendu: string): Promise<boolean> {
  return (await hacherSecret(secret, selHex)) === hashAttendu;
}
