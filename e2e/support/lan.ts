/** Talking to the LAN sharing server as a collaborator's phone does, from the test. */
import { pbkdf2Sync, randomBytes } from 'node:crypto';

/** The credential hash the collaborators' devices send: PBKDF2-SHA-256, 600 000 rounds, hexadecimal. */
export const hacher = (secret: string, selHex: string) => pbkdf2Sync(secret, Buffer.from(selHex, 'hex'), 600_000, 32, 'sha256').toString('hex');

/** One call to the LAN server's API, as a phone's browser makes it. */
export async function api(base: string, chemin: string, corps?: unknown, jeton?: string): Promise<{ status: number; json: Record<string, unknown> }> {
  const entetes: Record<string, string> = { 'Content-Type': 'application/json' };
  if (jeton !== undefined) entetes.Authorization = `Bearer ${jeton}`;
  const r = await fetch(`${base}${chemin}`, corps === undefined ? { headers: entetes } : { method: 'POST', headers: entetes, body: JSON.stringify(corps) });
  return { status: r.status, json: (await r.json()) as Record<string, unknown> };
}

/**
 * A first access as the join screen makes it: the invitation, then the
 * sign-in that replaces the initial password and PIN (initial1 / 111111)
 * with personnel / 222222 under a new salt.
 */
export async function premierAcces(
  base: string,
  code: string,
  identifiant: string,
): Promise<{ rejoindre: Awaited<ReturnType<typeof api>>; login: Awaited<ReturnType<typeof api>>; nouveauSel: string }> {
  const rejoindre = await api(base, '/api/wifi/rejoindre', { code, device_label: 'Téléphone Awa' });
  const sel = String(rejoindre.json.sel_hex);
  const nouveauSel = randomBytes(16).toString('hex');
  const login = await api(base, '/api/wifi/login', {
    identifiant,
    pin_hash_hex: hacher('111111', sel),
    mot_de_passe_hash_hex: hacher('initial1', sel),
    code_invite: code,
    nouveau_sel_hex: nouveauSel,
    nouveau_pin_hash_hex: hacher('222222', nouveauSel),
    nouveau_mdp_hash_hex: hacher('personnel', nouveauSel),
    device_label: 'Téléphone Awa',
  });
  return { rejoindre, login, nouveauSel };
}
