/**
 * The backup file: a JSON object indented by 2 spaces whose byte lists are
 * plain arrays of integers, one per line. Other devices and stored files rely
 * on this exact form.
 *
 * Each byte of ciphertext takes about 8.6 bytes of file, so a large backup is
 * tens of megabytes: the file is written as ASCII slices and read straight
 * from its bytes, never as one JavaScript string or one array of numbers.
 */
import { ceder, utf8 } from './octets';

export const VERSION_ENVELOPPE = 1;
export const ALGORITHME = 'AES-256-GCM';
export const KDF = 'PBKDF2-SHA-256';

export interface Enveloppe {
  iterations: number;
  sel: Uint8Array;
  iv: Uint8Array;
  donnees: Uint8Array;
}

/** What a file gave: `iterations` as found (checked by the decryption). */
export interface EnveloppeLue {
  iterations: unknown;
  sel: Uint8Array;
  iv: Uint8Array;
  donnees: Uint8Array;
}

/** Bytes of ciphertext per written slice (about 560 KB of file). */
const OCTETS_PAR_TRANCHE = 65536;

const ZERO = 0x30;
const VIRGULE = 0x2c;
const LIGNE_MAX = '    255,\n'.length;
const ESPACE = 0x20;
const SAUT = 0x0a;

function* liste(nom: string, octets: Uint8Array, derniere: boolean): Generator<Uint8Array<ArrayBuffer>> {
  const fin = derniere ? '\n' : ',\n';
  if (octets.length === 0) {
    yield utf8(`  "${nom}": []${fin}`);
    return;
  }
  yield utf8(`  "${nom}": [\n`);
  const dernier = octets.length - 1;
  for (let debut = 0; debut < octets.length; debut += OCTETS_PAR_TRANCHE) {
    const borne = Math.min(octets.length, debut + OCTETS_PAR_TRANCHE);
    const texte = new Uint8Array((borne - debut) * LIGNE_MAX);
    let p = 0;
    for (let i = debut; i < borne; i += 1) {
      const b = octets[i] ?? 0;
      texte[p] = ESPACE;
      texte[p + 1] = ESPACE;
      texte[p + 2] = ESPACE;
      texte[p + 3] = ESPACE;
      p += 4;
      if (b >= 100) texte[p++] = ZERO + Math.floor(b / 100);
      if (b >= 10) texte[p++] = ZERO + (Math.floor(b / 10) % 10);
      texte[p++] = ZERO + (b % 10);
      if (i !== dernier) texte[p++] = VIRGULE;
      texte[p++] = SAUT;
    }
    yield texte.subarray(0, p);
  }
  yield utf8(`  ]${fin}`);
}

/**
 * The file's text as ASCII slices, byte for byte what
 * `JSON.stringify(envelope, null, 2)` gives for the envelope with its byte
 * lists as arrays of numbers.
 */
export function* morceauxEnveloppe(e: Enveloppe): Generator<Uint8Array<ArrayBuffer>> {
  yield utf8(
    `{\n  "version": ${VERSION_ENVELOPPE},\n  "algorithme": "${ALGORITHME}",\n  "kdf": "${KDF}",\n  "iterations": ${e.iterations},\n`,
  );
  yield* liste('sel', e.sel, false);
  yield* liste('iv', e.iv, false);
  yield* liste('donnees', e.donnees, true);
  yield utf8('}');
}

// ---------------------------------------------------------------------------
// Reading

export class FichierInvalide extends Error {
  constructor(message = 'Fichier de sauvegarde invalide.') {
    super(message);
    this.name = 'FichierInvalide';
  }
}

const GUILLEMET = 0x22;
const BARRE_INVERSE = 0x5c;
const DEUX_POINTS = 0x3a;
const ACCOLADE_OUVRANTE = 0x7b;
const ACCOLADE_FERMANTE = 0x7d;
const CROCHET_OUVRANT = 0x5b;
const CROCHET_FERMANT = 0x5d;
const NEUF = 0x39;

/** Bytes read between two yields to the page. */
const OCTETS_ENTRE_PAUSES = 4 << 20;

function estEspace(c: number | undefined): boolean {
  return c === 0x20 || c === 0x0a || c === 0x0d || c === 0x09;
}

function estChiffre(c: number | undefined): c is number {
  return c !== undefined && c >= ZERO && c <= NEUF;
}

const DECODEUR = new TextDecoder();

/**
 * Reads the top-level object of a JSON text, member by member. Byte lists
 * are read into byte arrays without going through numbers in a JavaScript
 * array; every other value is checked and decoded by JSON.parse, so a text
 * that is not JSON is refused like JSON.parse would refuse it.
 */
class Lecteur {
  private position = 0;
  private pause = 0;

  constructor(
    private readonly o: Uint8Array,
    private readonly onAvance: (part: number) => void,
  ) {
    // A byte order mark is not JSON, but editors add it and text readers drop it.
    if (o[0] === 0xef && o[1] === 0xbb && o[2] === 0xbf) this.position = 3;
  }

  private espaces(): void {
    while (estEspace(this.o[this.position])) this.position += 1;
  }

  private attendre(c: number): void {
    this.espaces();
    if (this.o[this.position] !== c) throw new FichierInvalide();
    this.position += 1;
  }

  private finChaine(debut: number): number {
    let i = debut + 1;
    while (i < this.o.length) {
      const c = this.o[i] ?? 0;
      if (c === BARRE_INVERSE) i += 2;
      else if (c === GUILLEMET) return i + 1;
      else if (c < 0x20) throw new FichierInvalide();
      else i += 1;
    }
    throw new FichierInvalide();
  }

  /** End of the value starting at `debut`; JSON.parse checks it afterwards. */
  private finValeur(debut: number): number {
    const c = this.o[debut];
    if (c === GUILLEMET) return this.finChaine(debut);
    if (c === ACCOLADE_OUVRANTE || c === CROCHET_OUVRANT) {
      let profondeur = 0;
      let i = debut;
      while (i < this.o.length) {
        const d = this.o[i];
        if (d === GUILLEMET) {
          i = this.finChaine(i);
          continue;
        }
        if (d === ACCOLADE_OUVRANTE || d === CROCHET_OUVRANT) profondeur += 1;
        else if (d === ACCOLADE_FERMANTE || d === CROCHET_FERMANT) {
          profondeur -= 1;
          if (profondeur === 0) return i + 1;
        }
        i += 1;
      }
      throw new FichierInvalide();
    }
    let i = debut;
    while (i < this.o.length) {
      const d = this.o[i];
      if (estEspace(d) || d === VIRGULE || d === ACCOLADE_FERMANTE || d === CROCHET_FERMANT) break;
      i += 1;
    }
    if (i === debut) throw new FichierInvalide();
    return i;
  }

  private valeurJson(): unknown {
    this.espaces();
    const debut = this.position;
    const fin = this.finValeur(debut);
    this.position = fin;
    try {
      return JSON.parse(DECODEUR.decode(this.o.subarray(debut, fin))) as unknown;
    } catch {
      throw new FichierInvalide();
    }
  }

  private async ceder(i: number): Promise<void> {
    this.pause = i;
    this.onAvance(i / this.o.length);
    await ceder();
  }

  /**
   * A list of plain integers 0-255 read straight into bytes; null (position
   * unchanged) for any other form, which the general path then reads.
   */
  private async octetsDirects(): Promise<Uint8Array | null> {
    this.espaces();
    const o = this.o;
    let i = this.position;
    if (o[i] !== CROCHET_OUVRANT) return null;
    i += 1;
    let tampon = new Uint8Array(4096);
    let n = 0;
    while (estEspace(o[i])) i += 1;
    if (o[i] === CROCHET_FERMANT) {
      this.position = i + 1;
      return new Uint8Array(0);
    }
    for (;;) {
      let c = o[i];
      if (!estChiffre(c)) return null;
      let valeur = c - ZERO;
      i += 1;
      c = o[i];
      // "01" is not JSON; the general path refuses it.
      if (valeur === 0 && estChiffre(c)) return null;
      while (estChiffre(c)) {
        valeur = valeur * 10 + (c - ZERO);
        if (valeur > 255) return null;
        i += 1;
        c = o[i];
      }
      if (n === tampon.length) {
        const plus = new Uint8Array(tampon.length * 2);
        plus.set(tampon);
        tampon = plus;
      }
      tampon[n] = valeur;
      n += 1;
      while (estEspace(o[i])) i += 1;
      if (o[i] === VIRGULE) {
        i += 1;
        while (estEspace(o[i])) i += 1;
        if (i - this.pause >= OCTETS_ENTRE_PAUSES) await this.ceder(i);
        continue;
      }
      if (o[i] === CROCHET_FERMANT) {
        this.position = i + 1;
        return tampon.slice(0, n);
      }
      return null;
    }
  }

  private async octets(): Promise<Uint8Array> {
    const directs = await this.octetsDirects();
    if (directs !== null) return directs;
    const valeur = this.valeurJson();
    if (!Array.isArray(valeur)) throw new FichierInvalide();
    const octets = new Uint8Array(valeur.length);
    for (const [i, v] of valeur.entries()) {
      if (typeof v !== 'number' || !Number.isInteger(v) || v < 0 || v > 255) throw new FichierInvalide();
      octets[i] = v;
    }
    return octets;
  }

  async lire(): Promise<EnveloppeLue> {
    const membres = new Map<string, unknown>();
    this.attendre(ACCOLADE_OUVRANTE);
    this.espaces();
    if (this.o[this.position] === ACCOLADE_FERMANTE) {
      this.position += 1;
    } else {
      for (;;) {
        this.espaces();
        if (this.o[this.position] !== GUILLEMET) throw new FichierInvalide();
        const nom = this.valeurJson();
        if (typeof nom !== 'string') throw new FichierInvalide();
        this.attendre(DEUX_POINTS);
        // A repeated member takes the last value, as JSON.parse does.
        membres.set(nom, nom === 'sel' || nom === 'iv' || nom === 'donnees' ? await this.octets() : this.valeurJson());
        this.espaces();
        const c = this.o[this.position];
        this.position += 1;
        if (c === VIRGULE) continue;
        if (c === ACCOLADE_FERMANTE) break;
        throw new FichierInvalide();
      }
    }
    this.espaces();
    if (this.position !== this.o.length) throw new FichierInvalide();
    const sel = membres.get('sel');
    const iv = membres.get('iv');
    const donnees = membres.get('donnees');
    if (!(sel instanceof Uint8Array) || !(iv instanceof Uint8Array) || !(donnees instanceof Uint8Array)) {
      throw new FichierInvalide();
    }
    return { iterations: membres.get('iterations'), sel, iv, donnees };
  }
}

/** Reads a backup file's bytes; fails with `FichierInvalide` when they are not a JSON envelope. */
export function lireEnveloppe(octets: Uint8Array, onAvance: (part: number) => void = () => undefined): Promise<EnveloppeLue> {
  return new Lecteur(octets, onAvance).lire();
}
