/**
 * A small QR code encoder for invitation links: byte mode, error correction
 * level L, fixed mask pattern 0, versions 1 to 8, drawn as an SVG data URL.
 * It carries no outside library so that the owner's device never needs one.
 */

interface Version {
  numero: number;
  codewordsDonnees: number;
  codewordsCorrectionParBloc: number;
  blocs: number;
  alignements: readonly number[];
}

// Level-L parameters of versions 1 to 8.
const VERSIONS: readonly Version[] = [
  { numero: 1, codewordsDonnees: 19, codewordsCorrectionParBloc: 7, blocs: 1, alignements: [] },
  { numero: 2, codewordsDonnees: 34, codewordsCorrectionParBloc: 10, blocs: 1, alignements: [6, 18] },
  { numero: 3, codewordsDonnees: 55, codewordsCorrectionParBloc: 15, blocs: 1, alignements: [6, 22] },
  { numero: 4, codewordsDonnees: 80, codewordsCorrectionParBloc: 20, blocs: 1, alignements: [6, 26] },
  { numero: 5, codewordsDonnees: 108, codewordsCorrectionParBloc: 26, blocs: 1, alignements: [6, 30] },
  { numero: 6, codewordsDonnees: 136, codewordsCorrectionParBloc: 18, blocs: 2, alignements: [6, 34] },
  { numero: 7, codewordsDonnees: 156, codewordsCorrectionParBloc: 20, blocs: 2, alignements: [6, 22, 38] },
  { numero: 8, codewordsDonnees: 194, codewordsCorrectionParBloc: 24, blocs: 2, alignements: [6, 24, 42] },
];

const VERSION_MAX = VERSIONS[VERSIONS.length - 1] as Version;

/** Byte-mode header (4-bit mode, 8-bit count) rounded up to whole codewords. */
const ENTETE_OCTETS = 2;

/** Most bytes a symbol holds: the data codewords of version 8 less the header. */
export const CAPACITE_QR_OCTETS = VERSION_MAX.codewordsDonnees - ENTETE_OCTETS;

// Level L with mask 0, BCH bits and the standard XOR mask already applied.
const FORMAT_L_MASQUE_0 = 30660;
const MOTS_VERSION: Readonly<Record<number, number>> = { 7: 31892, 8: 34236 };

const MARGE = 4;
const CLAIR = '#FFFFFF';
const FONCE = '#111318';

// ---------------------------------------------------------------------------
// GF(256) on x^8 + x^4 + x^3 + x^2 + 1 with generator 2.

const EXP = new Uint8Array(512);
const LOG = new Uint8Array(256);
{
  let x = 1;
  for (let i = 0; i < 255; i += 1) {
    EXP[i] = x;
    LOG[x] = i;
    x <<= 1;
    if (x & 0x100) x ^= 285;
  }
  // The powers repeated, so that a sum of two logarithms needs no modulo.
  for (let i = 255; i < 512; i += 1) EXP[i] = EXP[i - 255] as number;
}

function produit(a: number, b: number): number {
  if (a === 0 || b === 0) return 0;
  return EXP[(LOG[a] as number) + (LOG[b] as number)] as number;
}

/** Coefficients of the product of (x − 2^i), i < n, highest degree first (leading 1 included). */
function polynomeGenerateur(n: number): number[] {
  let poly = [1];
  for (let i = 0; i < n; i += 1) {
    const suivant = new Array<number>(poly.length + 1).fill(0);
    const racine = EXP[i] as number;
    poly.forEach((c, j) => {
      suivant[j] = (suivant[j] as number) ^ c;
      suivant[j + 1] = (suivant[j + 1] as number) ^ produit(c, racine);
    });
    poly = suivant;
  }
  return poly;
}

/** Remainder of bloc · x^n divided by the generator of degree n. */
function correction(bloc: readonly number[], n: number): number[] {
  const generateur = polynomeGenerateur(n);
  const reste = new Array<number>(n).fill(0);
  for (const octet of bloc) {
    const facteur = octet ^ (reste.shift() as number);
    reste.push(0);
    for (let j = 0; j < n; j += 1) reste[j] = (reste[j] as number) ^ produit(generateur[j + 1] as number, facteur);
  }
  return reste;
}

// ---------------------------------------------------------------------------
// Codewords.

function choisirVersion(nombreOctets: number): Version {
  return VERSIONS.find((v) => v.codewordsDonnees >= nombreOctets + ENTETE_OCTETS) ?? VERSION_MAX;
}

function codewordsDonnees(octets: Uint8Array, version: Version): number[] {
  const bits: number[] = [];
  const ecrire = (valeur: number, longueur: number) => {
    for (let i = longueur - 1; i >= 0; i -= 1) bits.push((valeur >>> i) & 1);
  };
  const capaciteBits = version.codewordsDonnees * 8;
  ecrire(0b0100, 4);
  ecrire(octets.length, 8);
  for (const octet of octets) ecrire(octet, 8);
  for (let i = 0; i < 4 && bits.length < capaciteBits; i += 1) bits.push(0);
  while (bits.length % 8 !== 0) bits.push(0);

  const codewords: number[] = [];
  for (let i = 0; i < bits.length; i += 8) codewords.push(bits.slice(i, i + 8).reduce((acc, b) => (acc << 1) | b, 0));
  for (let pad = 236; codewords.length < version.codewordsDonnees; pad = pad === 236 ? 17 : 236) codewords.push(pad);
  return codewords;
}

function entrelacer(donnees: readonly number[], version: Version): number[] {
  const taille = donnees.length / version.blocs;
  const blocs = Array.from({ length: version.blocs }, (_, b) => donnees.slice(b * taille, (b + 1) * taille));
  const corrections = blocs.map((bloc) => correction(bloc, version.codewordsCorrectionParBloc));
  const sortie: number[] = [];
  for (const groupe of [blocs, corrections]) {
    const longueur = groupe[0]?.length ?? 0;
    for (let i = 0; i < longueur; i += 1) for (const bloc of groupe) sortie.push(bloc[i] as number);
  }
  return sortie;
}

// ---------------------------------------------------------------------------
// Module matrix.

class Matrice {
  readonly cote: number;
  readonly fonce: boolean[][];
  readonly reserve: boolean[][];

  constructor(cote: number) {
    this.cote = cote;
    this.fonce = Array.from({ length: cote }, () => new Array<boolean>(cote).fill(false));
    this.reserve = Array.from({ length: cote }, () => new Array<boolean>(cote).fill(false));
  }

  fixer(ligne: number, colonne: number, fonce: boolean): void {
    (this.fonce[ligne] as boolean[])[colonne] = fonce;
    (this.reserve[ligne] as boolean[])[colonne] = true;
  }

  /** Marks a module as taken without changing its colour. */
  reserver(ligne: number, colonne: number): void {
    (this.reserve[ligne] as boolean[])[colonne] = true;
  }

  estReserve(ligne: number, colonne: number): boolean {
    return (this.reserve[ligne] as boolean[])[colonne] as boolean;
  }
}

function motifsFonctionnels(m: Matrice, version: Version): void {
  const s = m.cote;
  // Finder patterns with their separators, clipped to the matrix.
  for (const [hautL, hautC] of [
    [3, 3],
    [3, s - 4],
    [s - 4, 3],
  ] as const) {
    for (let dl = -4; dl <= 4; dl += 1) {
      for (let dc = -4; dc <= 4; dc += 1) {
        const l = hautL + dl;
        const c = hautC + dc;
        if (l < 0 || l >= s || c < 0 || c >= s) continue;
        const distance = Math.max(Math.abs(dl), Math.abs(dc));
        m.fixer(l, c, distance === 3 || distance <= 1);
      }
    }
  }
  for (let i = 8; i <= s - 9; i += 1) {
    m.fixer(6, i, i % 2 === 0);
    m.fixer(i, 6, i % 2 === 0);
  }
  for (const l of version.alignements) {
    for (const c of version.alignements) {
      // The three corners already hold finder patterns.
      if ((l === 6 && c === 6) || (l === 6 && c === s - 7) || (l === s - 7 && c === 6)) continue;
      for (let dl = -2; dl <= 2; dl += 1) {
        for (let dc = -2; dc <= 2; dc += 1) m.fixer(l + dl, c + dc, Math.max(Math.abs(dl), Math.abs(dc)) !== 1);
      }
    }
  }
  m.fixer(s - 8, 8, true);
  // Format areas, reserved now and written once the data are masked. Only
  // marked: the lower run in column 8 covers the dark module, which must stay dark.
  for (let i = 0; i <= 8; i += 1) {
    if (i === 6) continue;
    m.reserver(8, i);
    m.reserver(i, 8);
  }
  for (let i = 0; i < 8; i += 1) {
    m.reserver(8, s - 1 - i);
    m.reserver(s - 1 - i, 8);
  }
  const motVersion = MOTS_VERSION[version.numero];
  if (motVersion !== undefined) {
    for (let i = 0; i < 18; i += 1) {
      const bit = ((motVersion >>> i) & 1) === 1;
      const a = Math.floor(i / 3);
      const b = s - 11 + (i % 3);
      m.fixer(a, b, bit);
      m.fixer(b, a, bit);
    }
  }
}

function placerDonnees(m: Matrice, codewords: readonly number[]): void {
  const s = m.cote;
  const totalBits = codewords.length * 8;
  let indexBit = 0;
  let montant = true;
  for (let droite = s - 1; droite >= 1; droite -= 2) {
    if (droite === 6) droite = 5;
    for (let pas = 0; pas < s; pas += 1) {
      const ligne = montant ? s - 1 - pas : pas;
      for (const colonne of [droite, droite - 1]) {
        if (m.estReserve(ligne, colonne)) continue;
        let fonce = false;
        if (indexBit < totalBits) {
          fonce = (((codewords[indexBit >>> 3] as number) >>> (7 - (indexBit & 7))) & 1) === 1;
          indexBit += 1;
        }
        // Mask pattern 0 applies to every data module, remainder bits included.
        if ((ligne + colonne) % 2 === 0) fonce = !fonce;
        (m.fonce[ligne] as boolean[])[colonne] = fonce;
      }
    }
    montant = !montant;
  }
}

function ecrireFormat(m: Matrice): void {
  const s = m.cote;
  for (let i = 0; i < 15; i += 1) {
    const bit = ((FORMAT_L_MASQUE_0 >>> i) & 1) === 1;
    const ligne = i <= 5 ? i : i <= 7 ? i + 1 : s - 15 + i;
    m.fixer(ligne, 8, bit);
    const colonne = i <= 7 ? s - 1 - i : i === 8 ? 7 : 14 - i;
    m.fixer(8, colonne, bit);
  }
}

function symbole(octets: Uint8Array): Matrice {
  const version = choisirVersion(octets.length);
  const gardes = octets.subarray(0, version.codewordsDonnees - ENTETE_OCTETS);
  const m = new Matrice(17 + 4 * version.numero);
  motifsFonctionnels(m, version);
  placerDonnees(m, entrelacer(codewordsDonnees(gardes, version), version));
  ecrireFormat(m);
  return m;
}

function svg(m: Matrice, taillePx: number): string {
  const n = m.cote + 2 * MARGE;
  let chemin = '';
  m.fonce.forEach((ligne, l) => {
    ligne.forEach((fonce, c) => {
      if (fonce) chemin += `M${c + MARGE},${l + MARGE}h1v1h-1z`;
    });
  });
  return (
    `<svg xmlns="http://www.w3.org/2000/svg" width="${taillePx}" height="${taillePx}" viewBox="0 0 ${n} ${n}">` +
    `<rect width="100%" height="100%" fill="${CLAIR}"/><path fill="${FONCE}" d="${chemin}"/></svg>`
  );
}

// ---------------------------------------------------------------------------
// Interface.

/** Whether the whole text (as UTF-8) fits one symbol. */
export function tientDansQr(texte: string): boolean {
  return new TextEncoder().encode(texte).length <= CAPACITE_QR_OCTETS;
}

/**
 * The symbol of a text as an SVG data URL. A text beyond the capacity keeps
 * only its first CAPACITE_QR_OCTETS bytes: a caller showing an address must
 * use imageQrEntiere instead, so a scan never opens a different one.
 */
export function imageQr(texte: string, taillePx = 220): string {
  return 'data:image/svg+xml;charset=utf-8,' + encodeURIComponent(svg(symbole(new TextEncoder().encode(texte)), taillePx));
}

/** The symbol of the whole text, or null when it does not fit. */
export function imageQrEntiere(texte: string, taillePx = 220): string | null {
  return tientDansQr(texte) ? imageQr(texte, taillePx) : null;
}
