// @vitest-environment node
/**
 * The symbols are checked with independent tools rather than with the encoder
 * itself: rsvg-convert draws the SVG, zbarimg reads it back, and Debian's
 * python-qrcode and segno (forced to the same version, level L and mask 0)
 * give the expected modules.
 * A missing tool makes these tests fail, never pass.
 */
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { CAPACITE_QR_OCTETS, imageQr, imageQrEntiere, tientDansQr } from './qr';

const DELAI = 30_000;
const utf8 = (texte: string) => new TextEncoder().encode(texte);

function svgDe(url: string): string {
  const prefixe = 'data:image/svg+xml;charset=utf-8,';
  expect(url.startsWith(prefixe)).toBe(true);
  return decodeURIComponent(url.slice(prefixe.length));
}

/** Side of the symbol without its quiet zone, from the viewBox. */
function coteDe(url: string): number {
  const vue = /viewBox="0 0 (\d+) (\d+)"/.exec(svgDe(url));
  expect(vue?.[1]).toBe(vue?.[2]);
  return Number(vue?.[1]) - 8;
}

const versionDe = (url: string) => (coteDe(url) - 17) / 4;

/** The dark modules the SVG path draws, as rows of "0"/"1"; a module in the quiet zone fails. */
function modulesDe(url: string): string[] {
  const cote = coteDe(url);
  const d = /<path fill="#111318" d="([^"]*)"\/>/.exec(svgDe(url))?.[1] ?? '';
  const lignes = Array.from({ length: cote }, () => new Array<string>(cote).fill('0'));
  const sousChemins = d.match(/M\d+,\d+h1v1h-1z/g) ?? [];
  expect(sousChemins.join('')).toBe(d);
  for (const sc of sousChemins) {
    const [x, y] = (/M(\d+),(\d+)/.exec(sc) ?? []).slice(1).map(Number) as [number, number];
    expect(x >= 4 && x < cote + 4 && y >= 4 && y < cote + 4, `module hors symbole ${x},${y}`).toBe(true);
    (lignes[y - 4] as string[])[x - 4] = '1';
  }
  return lignes.map((l) => l.join(''));
}

let dossier = '';
let compteur = 0;

/** Draws the SVG at its own pixel size and returns the bytes zbarimg reads from it. */
function octetsLus(url: string): Buffer {
  compteur += 1;
  const svg = join(dossier, `${compteur}.svg`);
  const png = join(dossier, `${compteur}.png`);
  writeFileSync(svg, svgDe(url));
  const options = { stdio: ['ignore', 'pipe', 'pipe'] as ['ignore', 'pipe', 'pipe'] };
  execFileSync('rsvg-convert', ['-o', png, svg], options);
  // Binary output: the exact bytes of the symbol, with no charset guess and no final newline.
  return execFileSync('zbarimg', ['--raw', '-q', '-Sbinary', png], options);
}

type Reference = 'segno' | 'qrcode';

/**
 * The modules of each payload from Debian's reference encoders, forced to the
 * given version, level L and mask 0, byte mode, in one Python run.
 */
function matricesReference(reference: Reference, cas: { octets: Uint8Array; version: number }[]): string[][] {
  const script = [
    'import json, sys',
    'def segno_(octets, v):',
    '    import segno',
    "    q = segno.make(octets, version=v, error='l', mask=0, mode='byte', boost_error=False)",
    "    assert (q.version, q.error, q.mask, q.mode) == (v, 'L', 0, 'byte'), q.designator",
    '    return [[int(x) for x in ligne] for ligne in q.matrix]',
    'def qrcode_(octets, v):',
    '    import qrcode, qrcode.util',
    '    q = qrcode.QRCode(version=v, error_correction=qrcode.constants.ERROR_CORRECT_L, mask_pattern=0, border=0)',
    '    q.add_data(qrcode.util.QRData(octets, mode=qrcode.util.MODE_8BIT_BYTE))',
    '    q.make(fit=False)',
    '    assert q.version == v',
    '    return [[int(bool(x)) for x in ligne] for ligne in q.get_matrix()]',
    `faire = ${reference}_`,
    "sortie = [[''.join(map(str, l)) for l in faire(bytes.fromhex(c['hex']), c['version'])] for c in json.load(sys.stdin)]",
    'json.dump(sortie, sys.stdout)',
  ].join('\n');
  const entree = JSON.stringify(cas.map((c) => ({ hex: Buffer.from(c.octets).toString('hex'), version: c.version })));
  // Debian's interpreter, where python3-segno and python3-qrcode live (not a user-installed one first on PATH).
  const sortie = execFileSync('/usr/bin/python3', ['-c', script], { input: entree, encoding: 'utf8' });
  return JSON.parse(sortie) as string[][];
}

const LIEN_55 = 'http://192.168.1.5:47820/rejoindre-equipe?invite=012345';
const LIEN_INVITATION = 'http://192.168.1.20:47820/rejoindre-equipe?invite=012345';
const remplir = (n: number) => Array.from({ length: n }, (_, i) => String.fromCharCode(97 + ((i * 7) % 26))).join('');

// Every version, its one- or two-block layout and version word, both when the
// text fills the version and when pad codewords follow. Debian's segno writes
// an extra zero codeword after the terminator when there is room (a valid but
// different stream), so it is compared only on texts that fill their version;
// python-qrcode on every text.
const CAS = [
  { nom: '1 octet', texte: 'A', version: 1, plein: false },
  { nom: '17 octets', texte: 'http://10.0.0.2/x', version: 1, plein: true },
  { nom: '18 octets', texte: 'http://10.0.0.2/xy', version: 2, plein: false },
  { nom: '32 octets', texte: remplir(32), version: 2, plein: true },
  { nom: '53 octets', texte: remplir(53), version: 3, plein: true },
  { nom: 'lien de 55 octets', texte: LIEN_55, version: 4, plein: false },
  { nom: "lien d'invitation réel", texte: LIEN_INVITATION, version: 4, plein: false },
  { nom: 'texte accentué', texte: 'Élevage Kolélé — invitation n° 012345 à Brazzaville', version: 4, plein: false },
  { nom: '78 octets', texte: remplir(78), version: 4, plein: true },
  { nom: '106 octets', texte: remplir(106), version: 5, plein: true },
  { nom: '130 octets (deux blocs)', texte: remplir(130), version: 6, plein: false },
  { nom: '134 octets', texte: remplir(134), version: 6, plein: true },
  { nom: '150 octets (mot de version)', texte: remplir(150), version: 7, plein: false },
  { nom: '154 octets', texte: remplir(154), version: 7, plein: true },
  { nom: '192 octets', texte: remplir(192), version: 8, plein: true },
  { nom: '300 octets, coupés à 192', texte: remplir(300), version: 8, plein: true },
];

describe('QR symbols read by independent tools', () => {
  const charge = (c: (typeof CAS)[number]) => ({ octets: utf8(c.texte).subarray(0, CAPACITE_QR_OCTETS), version: c.version });
  let qrcode: string[][] = [];
  let segno: string[][] = [];

  beforeAll(() => {
    dossier = mkdtempSync(join(tmpdir(), 'kestor-qr-'));
    qrcode = matricesReference('qrcode', CAS.map(charge));
    segno = matricesReference('segno', CAS.filter((c) => c.plein).map(charge));
  }, DELAI);

  afterAll(() => {
    if (dossier !== '') rmSync(dossier, { recursive: true, force: true });
  });

  it.each(CAS.map((c, i) => ({ ...c, i, j: CAS.slice(0, i).filter((d) => d.plein).length })))(
    '$nom: version $version, decoded by zbarimg, same modules as the reference encoders',
    (c) => {
      const url = imageQr(c.texte, 200);
      expect(versionDe(url)).toBe(c.version);
      expect(octetsLus(url).equals(Buffer.from(charge(c).octets))).toBe(true);
      const modules = modulesDe(url);
      expect(modules).toEqual(qrcode[c.i]);
      if (c.plein) expect(modules).toEqual(segno[c.j]);
    },
    DELAI,
  );
});

describe('version choice', () => {
  // Each version holds its data codewords less 2 bytes of header.
  it.each([
    [1, 1],
    [17, 1],
    [18, 2],
    [32, 2],
    [33, 3],
    [53, 3],
    [54, 4],
    [78, 4],
    [79, 5],
    [106, 5],
    [107, 6],
    [134, 6],
    [135, 7],
    [154, 7],
    [155, 8],
    [192, 8],
    [193, 8],
    [1000, 8],
  ])('%i bytes → version %i', (octets, version) => {
    expect(versionDe(imageQr('x'.repeat(octets)))).toBe(version);
  });

  it('counts UTF-8 bytes, not characters: 9 accented letters need version 2', () => {
    expect(versionDe(imageQr('é'.repeat(8) + 'a'))).toBe(1);
    expect(versionDe(imageQr('é'.repeat(9)))).toBe(2);
  });
});

describe('image', () => {
  it('is an SVG of the requested size, 220 px by default, with the quiet zone in its viewBox', () => {
    const svg = svgDe(imageQr(LIEN_55, 200));
    expect(svg).toMatch(
      /^<svg xmlns="http:\/\/www\.w3\.org\/2000\/svg" width="200" height="200" viewBox="0 0 41 41"><rect width="100%" height="100%" fill="#FFFFFF"\/><path fill="#111318" d="M4,4h1v1h-1z[^"]*"\/><\/svg>$/,
    );
    expect(svgDe(imageQr(LIEN_55))).toContain('width="220" height="220"');
  });

  it('is the same data URL for the same text, and differs for another', () => {
    expect(imageQr(LIEN_INVITATION, 200)).toBe(imageQr(LIEN_INVITATION, 200));
    expect(imageQr(LIEN_INVITATION, 200)).not.toBe(imageQr(LIEN_INVITATION.replace('012345', '012346'), 200));
  });
});

describe('texts beyond the capacity', () => {
  it('gives no image rather than a symbol of a cut text', () => {
    const plein = remplir(CAPACITE_QR_OCTETS);
    expect(CAPACITE_QR_OCTETS).toBe(192);
    expect([tientDansQr(plein), imageQrEntiere(plein, 200)]).toEqual([true, imageQr(plein, 200)]);
    for (const trop of [plein + 'a', 'é'.repeat(97)]) {
      expect([tientDansQr(trop), imageQrEntiere(trop, 200)]).toEqual([false, null]);
    }
  });
});
