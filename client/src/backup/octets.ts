/**
 * Byte work for large files, done in slices so that tens of megabytes never
 * sit in one intermediate string and the page keeps answering: between
 * slices the work yields to the event loop.
 */
import { octetsVersBase64 } from '../host/base64';

/** Reports how far a long operation went: a step's text and its share done (0 to 1), or null when unknown. */
export type Progression = (etape: string, part: number | null) => void;

export const sansProgression: Progression = () => undefined;

/** Lets the page paint and handle input before the next slice of work. */
export function ceder(): Promise<void> {
  return new Promise((resolve) => {
    setTimeout(resolve, 0);
  });
}

/** Joins byte slices into one array. */
export function concatener(morceaux: readonly Uint8Array[]): Uint8Array<ArrayBuffer> {
  let total = 0;
  for (const m of morceaux) total += m.length;
  const tout = new Uint8Array(total);
  let position = 0;
  for (const m of morceaux) {
    tout.set(m, position);
    position += m.length;
  }
  return tout;
}

/** Engines that have it encode natively, without a binary string in between. */
type AvecBase64 = Uint8Array & { toBase64?: () => string };

function base64Entier(octets: Uint8Array): string {
  const natif = (octets as AvecBase64).toBase64;
  return typeof natif === 'function' ? natif.call(octets) : octetsVersBase64(octets);
}

/**
 * Base64 of a stream of byte slices, slice by slice: each slice is encoded up
 * to a multiple of 3 bytes and the one or two bytes left over go in front of
 * the next, so the joined text equals the encoding of the whole.
 */
export class EncodeurBase64 {
  private reste = new Uint8Array(0);
  private readonly parties: string[] = [];

  ajouter(morceau: Uint8Array): void {
    const octets = this.reste.length === 0 ? morceau : concatener([this.reste, morceau]);
    const coupe = octets.length - (octets.length % 3);
    if (coupe > 0) this.parties.push(base64Entier(octets.subarray(0, coupe)));
    this.reste = octets.slice(coupe);
  }

  terminer(): string {
    if (this.reste.length > 0) this.parties.push(base64Entier(this.reste));
    this.reste = new Uint8Array(0);
    const texte = this.parties.join('');
    this.parties.length = 0;
    return texte;
  }
}

const ENCODEUR = new TextEncoder();

/** UTF-8 bytes of a text. */
export function utf8(texte: string): Uint8Array<ArrayBuffer> {
  return ENCODEUR.encode(texte);
}
