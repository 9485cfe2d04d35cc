/**
 * Images imported for documents (logo, signature, stamp). The PDF engine
 * embeds only PNG and JPEG: anything else is redrawn as PNG; and a photo
 * straight from a phone is scaled down, since it would weigh in every
 * document, backup and sharing snapshot.
 */

/** Longest side kept, in pixels: sharp at any size an A4 header or signature block uses. */
export const COTE_MAX_PX = 1600;

const FORMATS_PDF = ['image/png', 'image/jpeg'];

export interface Conversion {
  format: 'image/png' | 'image/jpeg';
  largeur: number;
  hauteur: number;
}

/** What to redraw an image as; null when it can be kept as it came. */
export function conversionNecessaire(type: string, largeur: number, hauteur: number): Conversion | null {
  const cote = Math.max(largeur, hauteur);
  const echelle = cote > COTE_MAX_PX ? COTE_MAX_PX / cote : 1;
  if (FORMATS_PDF.includes(type) && echelle === 1) return null;
  return {
    // A scaled photo stays a JPEG (far smaller); every other format becomes PNG, transparency kept.
    format: type === 'image/jpeg' ? 'image/jpeg' : 'image/png',
    largeur: Math.max(1, Math.round(largeur * echelle)),
    hauteur: Math.max(1, Math.round(hauteur * echelle)),
  };
}

function typeDataUrl(dataUrl: string): string {
  return /^data:([^;,]+)/.exec(dataUrl)?.[1]?.toLowerCase() ?? '';
}

function lireDataUrl(fichier: Blob): Promise<string> {
  return new Promise((resolve, reject) => {
    const lecteur = new FileReader();
    lecteur.onload = () => {
      if (typeof lecteur.result === 'string') resolve(lecteur.result);
      else reject(new Error('lecture impossible'));
    };
    lecteur.onerror = () => {
      reject(lecteur.error ?? new Error('lecture impossible'));
    };
    lecteur.readAsDataURL(fichier);
  });
}

function decoder(dataUrl: string): Promise<HTMLImageElement> {
  return new Promise((resolve, reject) => {
    const image = new Image();
    image.onload = () => {
      resolve(image);
    };
    image.onerror = () => {
      reject(new Error('image illisible'));
    };
    image.src = dataUrl;
  });
}

/**
 * The chosen file as a data URL the documents can print. Fails when the
 * file cannot be read or is not an image the browser can draw.
 */
export async function preparerImage(fichier: Blob): Promise<string> {
  const dataUrl = await lireDataUrl(fichier);
  const image = await decoder(dataUrl);
  if (image.naturalWidth === 0 || image.naturalHeight === 0) throw new Error('image vide');
  const conversion = conversionNecessaire(typeDataUrl(dataUrl), image.naturalWidth, image.naturalHeight);
  if (conversion === null) return dataUrl;
  const toile = document.createElement('canvas');
  toile.width = conversion.largeur;
  toile.height = conversion.hauteur;
  const dessin = toile.getContext('2d');
  if (dessin === null) throw new Error('dessin impossible');
  if (conversion.format === 'image/jpeg') {
    // JPEG has no transparency: a white ground, as on paper.
    dessin.fillStyle = '#ffffff';
    dessin.fillRect(0, 0, toile.width, toile.height);
  }
  dessin.imageSmoothingQuality = 'high';
  dessin.drawImage(image, 0, 0, toile.width, toile.height);
  const resultat = toile.toDataURL(conversion.format, 0.92);
  if (typeDataUrl(resultat) !== conversion.format) throw new Error('conversion impossible');
  return resultat;
}
