// @vitest-environment node
import { pbkdf2Sync } from 'node:crypto';
import { describe, expect, it, vi } from 'vitest';
import { hacherNoble, hacherSecret, ITERATIONS_PBKDF2, nouveauSel, verifierSecret } from './credentials';

const SEL = '00112233445566778899aabbccddeeff';

function pbkdf2Node(secret: string, selHex: string, iterations: number): string {
  return pbkdf2Sync(Buffer.from(secret, 'utf8'), Buffer.from(selHex, 'hex'), iterations, 32, 'sha256').toString('hex');
}

describe('credential hash', () => {
  it('gives the PBKDF2-HMAC-SHA-256 of node:crypto at 600 000 iterations, as 64 lower-case hex digits', async () => {
    const attendu = pbkdf2Node('482913', SEL, 600_000);
    const obtenu = await hacherSecret('482913', SEL);
    expect(ITERATIONS_PBKDF2).toBe(600_000);
    expect(obtenu).toBe(attendu);
    expect(obtenu).toMatch(/^[0-9a-f]{64}$/);
  });

  // Web Crypto (owner's device) and @noble/hashes (plain-HTTP LAN pages) must agree byte for byte.
  it.each([
    ['PIN', '000000', 1],
    ['password with accents and symbols (UTF-8)', 'Mot-de-passe é€ 🐔', 1000],
    ['empty secret', '', 10],
  ])('Web Crypto and @noble/hashes agree: %s', async (_nom, secret, iterations) => {
    const attendu = pbkdf2Node(secret, SEL, iterations);
    expect(await hacherSecret(secret, SEL, iterations)).toBe(attendu);
    expect(await hacherNoble(secret, Uint8Array.from(Buffer.from(SEL, 'hex')), iterations)).toBe(attendu);
  });

  it('falls back to @noble/hashes where crypto.subtle is undefined (insecure context)', async () => {
    const getRandomValues = crypto.getRandomValues.bind(crypto);
    vi.stubGlobal('crypto', { getRandomValues });
    try {
      expect(await hacherSecret('482913', SEL, 2000)).toBe(pbkdf2Node('482913', SEL, 2000));
      expect(nouveauSel()).toMatch(/^[0-9a-f]{32}$/);
    } finally {
      vi.unstubAllGlobals();
    }
  });

  it('compares as text: the right hash matches, the same hash in upper case never does', async () => {
    const hash = await hacherSecret('482913', SEL);
    expect(await verifierSecret('482913', SEL, hash)).toBe(true);
    expect(await verifierSecret('482913', SEL, hash.toUpperCase())).toBe(false);
    expect(await verifierSecret('482914', SEL, hash)).toBe(false);
  });

  it('rejects a salt that is not hex of whole bytes', async () => {
    await expect(hacherSecret('482913', 'abc')).rejects.toThrow('Sel du compte illisible.');
    await expect(hacherSecret('482913', 'zz112233445566778899aabbccddeeff')).rejects.toThrow('Sel du compte illisible.');
  });
});

describe('salt', () => {
  it('is 16 random bytes written as 32 lower-case hex digits', () => {
    const sels = new Set(Array.from({ length: 20 }, nouveauSel));
    expect(sels.size).toBe(20);
    for (const sel of sels) expect(sel).toMatch(/^[0-9a-f]{32}$/);
  });
});
