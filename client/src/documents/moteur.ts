/**
 * The PDF layout engine, loaded on the first rendering (in the PDF worker).
 * The engine and its font store are separate assets of the client, fetched
 * together by dynamic import, so that nothing of them sits on the start-up
 * path. A failed load is forgotten, so the next rendering tries again.
 */
import type { TDocumentDefinitions } from 'pdfmake/interfaces';
import { pointsDeCode } from './carteCaracteres';
import { base64VersOctets, formatImage } from './images';
import type { DocumentMoteur, Noeud } from './pdf';

const POLICES = {
  Roboto: {
    normal: 'Roboto-Regular.ttf',
    bold: 'Roboto-Medium.ttf',
    italics: 'Roboto-Italic.ttf',
    bolditalics: 'Roboto-MediumItalic.ttf',
  },
} as const;

/** What a rendering needs from the loaded engine. */
export interface Moteur {
  creer(document: DocumentMoteur): { getBase64(): Promise<string> };
  /** Code points that every face of the font family draws. */
  couverture: ReadonlySet<number>;
}

type FontStore = Record<string, string>;

/** Code points drawn by every face: a missing face falls back to the regular one. */
export function couverturePolices(store: FontStore): Set<number> {
  const regulier = store[POLICES.Roboto.normal];
  if (regulier === undefined) throw new Error('Police Roboto-Regular.ttf absente');
  const communs = pointsDeCode(base64VersOctets(regulier));
  for (const face of Object.values(POLICES.Roboto)) {
    const donnees = store[face];
    if (face === POLICES.Roboto.normal || donnees === undefined) continue;
    const points = pointsDeCode(base64VersOctets(donnees));
    for (const c of communs) if (!points.has(c)) communs.delete(c);
  }
  return communs;
}

async function chargerReellement(): Promise<Moteur> {
  const [moduleMoteur, modulePolices] = await Promise.all([
    import('pdfmake/build/pdfmake'),
    import('pdfmake/build/vfs_fonts'),
  ]);
  // The engine is a CommonJS bundle: its interface is the default export when bundled.
  const pdfMake = (moduleMoteur as unknown as { default?: typeof moduleMoteur }).default ?? moduleMoteur;
  const store: FontStore = modulePolices.default;
  pdfMake.addVirtualFileSystem(store);
  const face = (nom: string) => (store[nom] === undefined ? POLICES.Roboto.normal : nom);
  pdfMake.setFonts({
    Roboto: {
      normal: POLICES.Roboto.normal,
      bold: face(POLICES.Roboto.bold),
      italics: face(POLICES.Roboto.italics),
      bolditalics: face(POLICES.Roboto.bolditalics),
    },
  });
  const couverture = couverturePolices(store);
  // Our node types are a strict subset of the engine's declarative description.
  return { creer: (document) => pdfMake.createPdf(document as unknown as TDocumentDefinitions), couverture };
}

let chargement: Promise<Moteur> | null = null;
let chargeur: () => Promise<Moteur> = chargerReellement;

/** The ready engine; loads it on the first call and shares one load between concurrent callers. */
export function chargerMoteur(): Promise<Moteur> {
  if (chargement === null) {
    const enCours = chargeur();
    chargement = enCours;
    enCours.catch(() => {
      // Forget the failure: the next rendering tries to load again.
      if (chargement === enCours) chargement = null;
    });
  }
  return chargement;
}

/** Tests: replace the loader (null restores the real one) and forget the loaded engine. */
export function remplacerChargeurMoteur(autre: (() => Promise<Moteur>) | null): void {
  chargeur = autre ?? chargerReellement;
  chargement = null;
}

/** True once the engine has been asked for (loaded or loading). */
export function moteurDemande(): boolean {
  return chargement !== null;
}

// ---------------------------------------------------------------------------
// Preparing a document for the engine

/** Converts an image data URL the engine cannot embed into PNG; rejects when it cannot be decoded. */
export type ConvertisseurImage = (dataUrl: string) => Promise<string>;

export interface DocumentPrepare {
  document: DocumentMoteur;
  /** Names of the images left out because they could not be decoded. */
  imagesOmises: string[];
}

/** Every character the fonts lack is replaced: its compatibility form when that is drawn, else "?". */
export function texteCouvert(texte: string, couverture: ReadonlySet<number>): string {
  let toutCouvert = true;
  for (const c of Array.from(texte)) {
    if (!couverture.has(c.codePointAt(0) ?? 0) && c !== '\n') {
      toutCouvert = false;
      break;
    }
  }
  if (toutCouvert) return texte;
  let resultat = '';
  for (const c of Array.from(texte)) {
    if (c === '\n' || couverture.has(c.codePointAt(0) ?? 0)) {
      resultat += c;
      continue;
    }
    const compatible = c.normalize('NFKC');
    const sansMarques = c.normalize('NFKD').replace(/\p{M}/gu, '');
    const couvre = (t: string) => t !== '' && Array.from(t).every((x) => couverture.has(x.codePointAt(0) ?? 0));
    if (couvre(compatible)) resultat += compatible;
    else if (couvre(sansMarques)) resultat += sansMarques;
    else resultat += '?';
  }
  return resultat;
}

/** Texts are made drawable; images missing from the dictionary are emptied. */
function parcourirTexte(texte: string | Noeud[] | undefined, couverture: ReadonlySet<number>, disponibles: ReadonlySet<string>) {
  if (texte === undefined) return texte;
  return typeof texte === 'string' ? texteCouvert(texte, couverture) : texte.map((n) => parcourir(n, couverture, disponibles));
}

function parcourir(noeud: Noeud, couverture: ReadonlySet<number>, disponibles: ReadonlySet<string>): Noeud {
  if ('image' in noeud && !disponibles.has(noeud.image)) {
    return { text: '', ...(noeud.margin === undefined ? {} : { margin: noeud.margin }) };
  }
  if ('text' in noeud) return { ...noeud, text: parcourirTexte(noeud.text, couverture, disponibles) as typeof noeud.text };
  if ('stack' in noeud) return { ...noeud, stack: noeud.stack.map((n) => parcourir(n, couverture, disponibles)) };
  if ('columns' in noeud) return { ...noeud, columns: noeud.columns.map((n) => ({ ...parcourir(n, couverture, disponibles), ...(n.width === undefined ? {} : { width: n.width }) })) };
  if ('table' in noeud) {
    const body = noeud.table.body.map((ligne) => ligne.map((c) => parcourir(c, couverture, disponibles) as typeof c));
    return { ...noeud, table: { ...noeud.table, body } };
  }
  return noeud;
}

/**
 * Readies an engine document: images in a format the engine refuses are
 * converted to PNG (the stored data URL is left as it is), images that
 * cannot be decoded are left out and named, and every text keeps only
 * characters that the fonts draw.
 */
export async function preparerDocument(
  document: DocumentMoteur,
  couverture: ReadonlySet<number>,
  convertir: ConvertisseurImage,
): Promise<DocumentPrepare> {
  const images: Record<string, string> = {};
  const imagesOmises: string[] = [];
  for (const [nom, source] of Object.entries(document.images)) {
    if (formatImage(source) !== 'autre') {
      images[nom] = source;
      continue;
    }
    try {
      const png = await convertir(source);
      if (formatImage(png) === 'png') images[nom] = png;
      else imagesOmises.push(nom);
    } catch {
      imagesOmises.push(nom);
    }
  }
  return {
    document: {
      ...document,
      images,
      content: document.content.map((n) => parcourir(n, couverture, new Set(Object.keys(images)))),
    },
    imagesOmises,
  };
}
