/** Talking to the LAN sharing server as a collaborator's phone does, from the test. */
import { pbkdf2Sync } from 'node:crypto';

/** The credential hash the collaborators' devices send: PBKDF2-SHA-256, 600 000 rounds, hexadecimal. */
export const hacher = (secret: string, selHex: string) => pbkdf2Sync(secret, Buffer.from(selHex, 'hex'), 600_000, 32, 'sha256').toString('hex');

/** One call to the LAN server's API, as a phone's browser makes it. */
export async function api(base: string, chemin: string, corps?: unknown, jeton?: string): Promise<{ status: number; json: Record<string, unknown> }> {
  const entetes: Record<string, string> = { 'Content-Type': 'application/json' };
  if (jeton !== undefined) entetes.Authorization = `Bearer ${jeton}`;
  const r = await fetch(`${base}${chemin}`, corps === undefined ? { headers: entetes } : { method: 'POST', headers: entetes, body: JSON.stringify(corps) });
  return { status: r.status, json: (await r.json()) as Record<string, unknown> };
}
