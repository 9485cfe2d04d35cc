/**
 * Rendering a document content to PDF bytes (base64 text). Images are
 * readied here, where the browser can decode them; the engine runs in a
 * worker of its own, loaded with its fonts on the first rendering.
 */
import type { ProfilOrganisation } from '../records/profil';
import type { ContenuDocument } from './contenu';
import { formatImage } from './images';
import type { RenduPdf } from './rendreIci';
import type { ImagesTitre, TitreAImprimer } from './titre';
import type { DemandeRendu, ReponseRendu } from './travailleurPdf';
import TravailleurPdf from './travailleurPdf?worker';

export type { RenduPdf } from './rendreIci';

/** Converts an image data URL the engine cannot embed into PNG; rejects when it cannot be decoded. */
export type ConvertisseurImage = (dataUrl: string) => Promise<string>;

/** Largest side of an image converted for the PDF; bigger ones are scaled down. */
const COTE_MAX_IMAGE_PX = 1600;

/**
 * Decodes an image with the browser and re-encodes it as PNG, so that formats
 * the engine refuses (WebP, GIF, BMP, SVG…) still print.
 */
export async function convertirEnPng(dataUrl: string, agrandissement = 1): Promise<string> {
  const image = new Image();
  image.src = dataUrl;
  await image.decode();
  const largeur = image.naturalWidth;
  const hauteur = image.naturalHeight;
  if (largeur === 0 || hauteur === 0) throw new Error('Image vide');
  const echelle = Math.min(agrandissement, COTE_MAX_IMAGE_PX / Math.max(largeur, hauteur));
  const toile = document.createElement('canvas');
  toile.width = Math.max(1, Math.round(largeur * echelle));
  toile.height = Math.max(1, Math.round(hauteur * echelle));
  const contexte = toile.getContext('2d');
  if (contexte === null) throw new Error('Canevas indisponible');
  contexte.drawImage(image, 0, 0, toile.width, toile.height);
  return toile.toDataURL('image/png');
}

const IMAGES = [
  { nom: 'logo', drapeau: 'afficherLogo', url: 'logoDataUrl' },
  { nom: 'signature', drapeau: 'apposerSignature', url: 'signatureDataUrl' },
  { nom: 'cachet', drapeau: 'apposerCachet', url: 'cachetDataUrl' },
] as const;

/** The sentence that tells which images a document left out, or "" when none. */
export function messageImagesOmises(noms: readonly string[]): string {
  if (noms.length === 0) return '';
  return `Image illisible laissée hors du document : ${noms.join(', ')}.`;
}

/**
 * The content with every printed image in a format the engine embeds: PNG
 * and JPEG as they are, others converted to PNG, undecodable ones left out
 * (and named). The stored profile is not touched.
 */
export async function preparerImagesContenu(
  contenu: ContenuDocument,
  convertir: ConvertisseurImage,
): Promise<{ contenu: ContenuDocument; imagesOmises: string[] }> {
  const structure: ProfilOrganisation = { ...contenu.structure };
  const imagesOmises: string[] = [];
  for (const { nom, drapeau, url } of IMAGES) {
    const source = structure[url];
    if (!structure[drapeau] || source === undefined || source === '' || formatImage(source) !== 'autre') continue;
    let png = '';
    try {
      png = await convertir(source);
    } catch {
      // Left out below.
    }
    if (formatImage(png) === 'png') structure[url] = png;
    else {
      Reflect.deleteProperty(structure, url);
      imagesOmises.push(nom);
    }
  }
  return { contenu: { ...contenu, structure }, imagesOmises };
}

// ---------------------------------------------------------------------------
// The engine's worker

let travailleur: Worker | null = null;
let dernierId = 0;
const attentes = new Map<number, { ok: (r: RenduPdf) => void; ko: (e: Error) => void }>();

function obtenirTravailleur(): Worker {
  if (travailleur !== null) return travailleur;
  const t = new TravailleurPdf();
  t.onmessage = (e: MessageEvent<ReponseRendu>) => {
    const attente = attentes.get(e.data.id);
    attentes.delete(e.data.id);
    if (e.data.ok) attente?.ok(e.data.rendu);
    else attente?.ko(new Error(e.data.message));
  };
  t.onerror = (e) => {
    // The worker could not start or broke down: its renderings fail, and the next one starts a new worker.
    e.preventDefault();
    for (const attente of attentes.values()) attente.ko(new Error(e.message === '' ? 'Moteur PDF indisponible' : e.message));
    attentes.clear();
    t.terminate();
    if (travailleur === t) travailleur = null;
  };
  travailleur = t;
  return t;
}

/** The publisher's drawings are small; four times their size prints sharp at their place on a title. */
const AGRANDISSEMENT_TITRE = 4;

type Charge = { contenu: ContenuDocument } | { titre: TitreAImprimer };

function rendreParTravailleur(charge: Charge): Promise<RenduPdf> {
  return new Promise((ok, ko) => {
    dernierId += 1;
    attentes.set(dernierId, { ok, ko });
    const demande: DemandeRendu = { id: dernierId, ...charge };
    obtenirTravailleur().postMessage(demande);
  });
}

/** Unit tests run without workers: the engine then runs in this thread. The application always has workers. */
async function rendreSansTravailleur(charge: Charge): Promise<RenduPdf> {
  if (import.meta.env.MODE !== 'test') throw new Error('Moteur PDF indisponible : ce navigateur ne prend pas en charge les travailleurs');
  const { rendreContenuIci, rendreTitreIci } = await import('./rendreIci');
  return 'titre' in charge ? rendreTitreIci(charge.titre) : rendreContenuIci(charge.contenu);
}

function rendreCharge(charge: Charge): Promise<RenduPdf> {
  const sansTravailleur = import.meta.env.MODE === 'test' || typeof Worker === 'undefined';
  return sansTravailleur ? rendreSansTravailleur(charge) : rendreParTravailleur(charge);
}

/** The PDF of a document content, and the names of the images it had to leave out. */
export async function rendreContenu(contenu: ContenuDocument, convertir: ConvertisseurImage = convertirEnPng): Promise<RenduPdf> {
  const pret = await preparerImagesContenu(contenu, convertir);
  const rendu = await rendreCharge({ contenu: pret.contenu });
  return { base64: rendu.base64, imagesOmises: [...pret.imagesOmises, ...rendu.imagesOmises] };
}

/**
 * The PDF of a certificate or diploma. The publisher's images are drawn as
 * SVG: each is turned into PNG here, where the browser can draw it; one that
 * cannot be is left out and named.
 */
export async function rendreTitre(titre: TitreAImprimer, convertir: ConvertisseurImage = (url) => convertirEnPng(url, AGRANDISSEMENT_TITRE)): Promise<RenduPdf> {
  const images: ImagesTitre = { ...titre.images };
  const imagesOmises: string[] = [];
  for (const nom of ['logo', 'signature', 'cachet'] as const) {
    const source = images[nom];
    if (source === '' || formatImage(source) !== 'autre') continue;
    let png = '';
    try {
      png = await convertir(source);
    } catch {
      // Left out below.
    }
    images[nom] = formatImage(png) === 'png' ? png : '';
    if (images[nom] === '') imagesOmises.push(nom);
  }
  const rendu = await rendreCharge({ titre: { ...titre, images } });
  return { base64: rendu.base64, imagesOmises: [...imagesOmises, ...rendu.imagesOmises] };
}
