/**
 * The engine document: the declarative page description handed to the PDF
 * layout engine, built from a document content. Pure: nothing here loads
 * the engine, so the builder can be tested and measured on its own.
 */
import {
  BLEU,
  ENCRE,
  FOND_ALTERNE,
  FOND_TOTAUX,
  fonctionSignataire,
  GRIS_BORD,
  GRIS_REGLE,
  imagesSignature,
  lignesBlocDroit,
  lignesEnTete,
  logoAffiche,
  nomSignataire,
  OR,
  PART_BANDE_BLEUE,
  titreMajuscules,
  villeSignature,
  type ContenuDocument,
} from './contenu';
import {
  geometriePage,
  largeursColonnesPt,
  libellePageOrientation,
  margeSupplementaire,
  paddingTableauPdf,
  taillePoliceTableau,
  type AlignementH,
  type Orientation,
  type StyleCellule,
} from './geometrie';

/** Text style members the builders use. */
export interface StylePdf {
  fontSize?: number;
  bold?: boolean;
  italics?: boolean;
  color?: string;
  fillColor?: string;
  alignment?: AlignementH;
  /** Left, top, right, bottom. */
  margin?: [number, number, number, number];
  wordBreak?: 'normal' | 'break-all';
  /** Multiple of the font size. */
  lineHeight?: number;
}

export interface NoeudTexte extends StylePdf {
  text: string | NoeudTexte[];
}
export interface NoeudImage extends StylePdf {
  /** Name in the document's image dictionary. */
  image: string;
  fit: [number, number];
}
export interface NoeudPile extends StylePdf {
  stack: Noeud[];
  unbreakable?: boolean;
}
export interface NoeudColonnes extends StylePdf {
  columns: (Noeud & { width?: number | '*' | 'auto' })[];
  columnGap?: number;
  unbreakable?: boolean;
}
export type ElementCanevas =
  | { type: 'rect'; x: number; y: number; w: number; h: number; color: string }
  | { type: 'line'; x1: number; y1: number; x2: number; y2: number; lineWidth: number; lineColor: string };
export interface NoeudCanevas extends StylePdf {
  canvas: ElementCanevas[];
}
export interface DispositionTableau {
  hLineWidth: (i: number) => number;
  vLineWidth: (i: number) => number;
  hLineColor: (i: number) => string;
  vLineColor: (i: number) => string;
  paddingLeft: () => number;
  paddingRight: () => number;
  paddingTop: () => number;
  paddingBottom: () => number;
}
export interface NoeudTableau extends StylePdf {
  table: { headerRows: number; dontBreakRows: boolean; widths: string[]; body: NoeudTexte[][] };
  layout: DispositionTableau;
}
export type Noeud = NoeudTexte | NoeudImage | NoeudPile | NoeudColonnes | NoeudCanevas | NoeudTableau;

/** The engine document: what the PDF layout engine takes. */
export interface DocumentMoteur {
  info: { title: string };
  pageSize: 'A4';
  pageOrientation: Orientation;
  pageMargins: [number, number, number, number];
  defaultStyle: { font: string; fontSize: number; color: string };
  /** Image data URLs by name. */
  images: Record<string, string>;
  content: Noeud[];
  footer: (page: number, pages: number) => Noeud;
}

/** Names of the images in the engine document's image dictionary. */
export const IMAGE_LOGO = 'logo';
export const IMAGE_SIGNATURE = 'signature';
export const IMAGE_CACHET = 'cachet';

const MARGE_BAS_PT = 42;
const LARGEUR_LOGO_PT = 108;
const LARGEUR_SIGNATURE_PT = 240;

/**
 * Characters documents never carry as such: the narrow no-break space of the
 * on-screen number format (the Roboto faces lack it) becomes a no-break
 * space, other thin spaces a space, invisible joiners disappear.
 */
const REMPLACEMENTS: Readonly<Record<string, string>> = {
  '\u202f': '\u00a0',
  '\u2007': '\u00a0',
  '\u2009': ' ',
  '\u200a': ' ',
  '\u2008': ' ',
  '\u200b': '',
  '\u200c': '',
  '\u200d': '',
  '\u2060': '',
  '\ufeff': '',
};
const A_REMPLACER = /\u202f|\u2007|\u2009|\u200a|\u2008|\u200b|\u200c|\u200d|\u2060|\ufeff/g;

/** A text as documents print it: composed accents, no narrow or invisible spaces. */
export function texteDocument(texte: string): string {
  return texte.normalize('NFC').replace(A_REMPLACER, (c) => REMPLACEMENTS[c] ?? '');
}

/**
 * Smallest advance of a Roboto glyph as a share of the font size (the
 * narrowest letters and punctuation). A word longer than the column can
 * hold at that width may overflow it, so it is allowed to break anywhere.
 */
const AVANCE_MINIMALE_EM = 0.22;

/**
 * The cell's text, with each word that might not fit its column marked as
 * breakable between any two characters (the engine would otherwise let it
 * run over the next columns and off the page).
 */
export function texteCellule(texte: string, largeurPt: number, taillePt: number): string | NoeudTexte[] {
  const propre = texteDocument(texte);
  const maxCaracteres = Math.max(1, Math.floor(largeurPt / (AVANCE_MINIMALE_EM * taillePt)));
  const long = new RegExp(`\\S{${maxCaracteres + 1},}`, 'g');
  if (propre.search(long) < 0) return propre;
  const morceaux: NoeudTexte[] = [];
  let dernier = 0;
  for (const m of propre.matchAll(long)) {
    if (m.index > dernier) morceaux.push({ text: propre.slice(dernier, m.index) });
    morceaux.push({ text: m[0], wordBreak: 'break-all' });
    dernier = m.index + m[0].length;
  }
  if (dernier < propre.length) morceaux.push({ text: propre.slice(dernier) });
  return morceaux;
}

function margeCellule(style: StyleCellule | undefined): [number, number, number, number] | undefined {
  if (style === undefined) return undefined;
  const { dessus, dessous } = margeSupplementaire(style);
  return dessus === 0 && dessous === 0 ? undefined : [0, dessus, 0, dessous];
}

function alignement(style: StyleCellule | undefined, contenu: ContenuDocument, colonne: number): AlignementH {
  return style?.h ?? contenu.alignements?.[colonne] ?? 'left';
}

function bande(largeurUtile: number): Noeud {
  const bleu = Math.round(PART_BANDE_BLEUE * largeurUtile);
  const elements: ElementCanevas[] = [
    { type: 'rect', x: 0, y: 0, w: bleu, h: 5, color: BLEU },
    { type: 'rect', x: bleu, y: 0, w: largeurUtile - bleu, h: 5, color: OR },
  ];
  return { canvas: elements, margin: [0, 0, 0, 10] };
}

function enTete(contenu: ContenuDocument): Noeud {
  const logo = logoAffiche(contenu.structure);
  const centre: NoeudColonnes['columns'][number] =
    logo === undefined
      ? { width: LARGEUR_LOGO_PT, text: '' }
      : { width: LARGEUR_LOGO_PT, image: IMAGE_LOGO, fit: [96, 54], alignment: 'center' };
  return {
    columns: [
      {
        width: '*',
        text: texteDocument(lignesEnTete(contenu.structure).join('\n')),
        fontSize: 9.5,
        bold: true,
        color: BLEU,
        alignment: 'left',
      },
      centre,
      {
        width: '*',
        text: texteDocument(lignesBlocDroit(contenu).join('\n')),
        fontSize: 8.5,
        color: '#334155',
        alignment: 'right',
      },
    ],
    columnGap: 10,
    margin: [0, 0, 0, 10],
  };
}

function doubleRegle(largeurUtile: number): Noeud {
  return {
    canvas: [
      { type: 'line', x1: 0, y1: 0, x2: largeurUtile, y2: 0, lineWidth: 1.5, lineColor: BLEU },
      { type: 'line', x1: 0, y1: 3, x2: largeurUtile, y2: 3, lineWidth: 0.8, lineColor: OR },
    ],
    margin: [0, 0, 0, 14],
  };
}

function tableau(contenu: ContenuDocument, orientation: Orientation): NoeudTableau {
  const g = geometriePage(orientation);
  const n = Math.max(1, contenu.entetes.length);
  const taille = taillePoliceTableau(contenu.entetes.length, orientation);
  const padding = paddingTableauPdf(contenu.densiteTableau, orientation);
  const largeurs = contenu.largeursColonnes?.length === contenu.entetes.length ? contenu.largeursColonnes : undefined;
  // Text room of each column, for the long-word check only; the engine lays out the real widths.
  const place = largeursColonnesPt(largeurs, n, g.largeurUtilePt).map((l) => Math.max(1, l - 2 * padding.h - 1));

  const entetes: NoeudTexte[] = contenu.entetes.map((texte, i) => {
    const style = contenu.alignementsEntetes?.[i];
    const marge = margeCellule(style);
    return {
      text: texteCellule(texte, place[i] ?? 1, taille),
      bold: true,
      fontSize: taille,
      color: '#FFFFFF',
      fillColor: BLEU,
      alignment: alignement(style, contenu, i),
      ...(marge === undefined ? {} : { margin: marge }),
    };
  });
  const corps: NoeudTexte[][] = contenu.lignes.map((ligne, r) =>
    contenu.entetes.map((_, i) => {
      const style = contenu.alignementsCellules?.[r]?.[i];
      const marge = margeCellule(style);
      return {
        text: texteCellule(ligne[i] ?? '', place[i] ?? 1, taille),
        fontSize: taille,
        alignment: alignement(style, contenu, i),
        ...(r % 2 === 1 ? { fillColor: FOND_ALTERNE } : {}),
        ...(marge === undefined ? {} : { margin: marge }),
      };
    }),
  );
  const totaux = contenu.ligneTotaux ?? [];
  if (totaux.length > 0) {
    corps.push(
      contenu.entetes.map((_, i) => ({
        text: texteCellule(totaux[i] ?? '', place[i] ?? 1, taille),
        bold: true,
        fontSize: taille,
        fillColor: FOND_TOTAUX,
        alignment: contenu.alignements?.[i] ?? 'left',
      })),
    );
  }
  const body = [entetes, ...corps];
  const lignesTotales = body.length;
  return {
    table: {
      headerRows: 1,
      dontBreakRows: true,
      widths: largeurs ?? contenu.entetes.map(() => '*'),
      body,
    },
    layout: {
      hLineWidth: (i) => (i === 0 || i === 1 || i === lignesTotales ? 0.9 : 0.65),
      vLineWidth: (i) => (i === 0 || i === n ? 0.9 : 0.65),
      hLineColor: (i) => (i === 0 || i === lignesTotales ? GRIS_BORD : GRIS_REGLE),
      vLineColor: (i) => (i === 0 || i === n ? GRIS_BORD : GRIS_REGLE),
      paddingLeft: () => padding.h,
      paddingRight: () => padding.h,
      paddingTop: () => padding.v,
      paddingBottom: () => padding.v,
    },
  };
}

function blocSignature(contenu: ContenuDocument): Noeud {
  const s = contenu.structure;
  const images = imagesSignature(s);
  const pile: Noeud[] = [
    {
      text: texteDocument(`Fait à ${villeSignature(s)}, le ${contenu.dateDocument}`),
      fontSize: 8.5,
      color: '#475569',
      margin: [0, 0, 0, 5],
    },
    { text: texteDocument(fonctionSignataire(s)), fontSize: 10, bold: true, margin: [0, 0, 0, 8] },
  ];
  if (images.signature !== undefined || images.cachet !== undefined) {
    const rangee: NoeudColonnes['columns'] = [{ width: '*', text: '' }];
    if (images.signature !== undefined) rangee.push({ width: 'auto', image: IMAGE_SIGNATURE, fit: [105, 64], alignment: 'center' });
    if (images.cachet !== undefined) rangee.push({ width: 'auto', image: IMAGE_CACHET, fit: [72, 72], alignment: 'center' });
    rangee.push({ width: '*', text: '' });
    pile.push({ columns: rangee, columnGap: 8, margin: [0, 2, 0, 6] });
    pile.push({ text: 'Signature importée', fontSize: 7, italics: true, color: GRIS_BORD, margin: [0, 0, 0, 4] });
  } else {
    pile.push({ text: 'Signature et cachet', fontSize: 8, color: '#5A6070', margin: [0, 18, 0, 32] });
  }
  const nom = nomSignataire(s);
  if (nom !== '') pile.push({ text: texteDocument(nom), fontSize: 10, bold: true, color: BLEU });
  return {
    columns: [
      { width: '*', text: '' },
      { width: LARGEUR_SIGNATURE_PT, stack: pile, alignment: 'center' },
    ],
    unbreakable: true,
    margin: [0, 22, 0, 0],
  };
}

/** The engine document of a document content. */
export function construireDocumentPdf(contenu: ContenuDocument): DocumentMoteur {
  const orientation = contenu.orientation ?? 'portrait';
  const g = geometriePage(orientation);
  const pied = libellePageOrientation(orientation);
  const content: Noeud[] = [
    bande(g.largeurUtilePt),
    enTete(contenu),
    doubleRegle(g.largeurUtilePt),
    {
      text: texteDocument(titreMajuscules(contenu.titre)),
      fontSize: 13.5,
      bold: true,
      color: ENCRE,
      alignment: 'center',
      margin: [0, 0, 0, 12],
    },
    tableau(contenu, orientation),
  ];
  if (contenu.signable) content.push(blocSignature(contenu));

  const images: Record<string, string> = {};
  const logo = logoAffiche(contenu.structure);
  if (logo !== undefined) images[IMAGE_LOGO] = logo;
  const { signature, cachet } = imagesSignature(contenu.structure);
  if (signature !== undefined) images[IMAGE_SIGNATURE] = signature;
  if (cachet !== undefined) images[IMAGE_CACHET] = cachet;

  return {
    info: { title: texteDocument(contenu.titre) },
    pageSize: 'A4',
    pageOrientation: orientation,
    pageMargins: [g.margePt, g.margePt, g.margePt, MARGE_BAS_PT],
    defaultStyle: { font: 'Roboto', fontSize: g.taillePolicePt, color: ENCRE },
    images,
    content,
    footer: (page, pages) => ({
      columns: [
        { width: '*', text: '' },
        { width: '*', text: `${pied} · Page ${page} sur ${pages}`, alignment: 'right' },
      ],
      margin: [g.margePt, 8, g.margePt, 16],
      fontSize: 7.5,
      color: '#5A6070',
    }),
  };
}
