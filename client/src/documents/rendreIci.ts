/**
 * Rendering a document content or a title with the engine in this thread: the worker's
 * whole job, and the path of tests that run without workers.
 */
import type { ContenuDocument } from './contenu';
import { chargerMoteur, preparerDocument } from './moteur';
import { construireDocumentPdf, type DocumentMoteur } from './pdf';
import { construireDocumentTitre, type TitreAImprimer } from './titre';

export interface RenduPdf {
  base64: string;
  /** Images left out because they could not be decoded. */
  imagesOmises: string[];
}

/** Images arrive ready (PNG or JPEG): one in another format is left out, never converted here. */
const sansConversion = () => Promise.reject(new Error("Format d'image non pris en charge"));

/**
 * Renders the content; an image that the engine still rejects (a damaged
 * PNG or JPEG) costs the image, never the document: the rendering is tried
 * again without images.
 */
export function rendreContenuIci(contenu: ContenuDocument): Promise<RenduPdf> {
  return rendreDocumentIci(construireDocumentPdf(contenu));
}

/** A certificate or a diploma, with the same fallback for its images. */
export function rendreTitreIci(titre: TitreAImprimer): Promise<RenduPdf> {
  return rendreDocumentIci(construireDocumentTitre(titre));
}

async function rendreDocumentIci(document: DocumentMoteur): Promise<RenduPdf> {
  const moteur = await chargerMoteur();
  const prepare = await preparerDocument(document, moteur.couverture, sansConversion);
  try {
    return { base64: await moteur.creer(prepare.document).getBase64(), imagesOmises: prepare.imagesOmises };
  } catch (e) {
    const restantes = Object.keys(prepare.document.images);
    if (restantes.length === 0) throw e;
    const sansImages = await preparerDocument({ ...document, images: {} }, moteur.couverture, sansConversion);
    return {
      base64: await moteur.creer(sansImages.document).getBase64(),
      imagesOmises: [...prepare.imagesOmises, ...restantes],
    };
  }
}
