/**
 * What the record store needs besides the database: a clock and a source of
 * identifiers, both replaceable so that tests are deterministic.
 */
import { bytesToHex } from '@noble/hashes/utils.js';
import type { BaseKestor } from './db';

export interface Contexte {
  readonly db: BaseKestor;
  /** Current time in milliseconds since 1970. */
  readonly maintenant: () => number;
  /** A new UUID v4 in its 36-character text form. */
  readonly uuid: () => string;
}

export function creerContexte(
  db: BaseKestor,
  options: { maintenant?: () => number; uuid?: () => string } = {},
): Contexte {
  return { db, maintenant: options.maintenant ?? Date.now, uuid: options.uuid ?? uuidV4 };
}

/**
 * UUID v4 from `crypto.getRandomValues`: collaborators' browsers reach the
 * owner's server over plain HTTP, where `crypto.randomUUID` does not exist.
 */
export function uuidV4(): string {
  const octets = crypto.getRandomValues(new Uint8Array(16));
  octets[6] = ((octets[6] ?? 0) & 0x0f) | 0x40;
  octets[8] = ((octets[8] ?? 0) & 0x3f) | 0x80;
  const h = bytesToHex(octets);
  return `${h.slice(0, 8)}-${h.slice(8, 12)}-${h.slice(12, 16)}-${h.slice(16, 20)}-${h.slice(20)}`;
}

/** System instant: ISO 8601 UTC with milliseconds and a final "Z". */
export function texteInstant(ms: number): string {
  return new Date(ms).toISOString();
}
