/** Export, preview rendering and printing of a document content. */
import { enregistrerFichier } from '../host/fichiers';
import type { ContenuDocument } from './contenu';
import { construirePageImpression } from './html';
import { imprimerPage, type ResultatImpression } from './impression';
import { construireDocumentPdf, type DocumentMoteur } from './pdf';
import { messageImagesOmises, rendreContenu } from './rendu';

export const TYPE_MIME_PDF = 'application/pdf';

export interface ResultatExportPdf {
  ok: boolean;
  chemin: string;
  message: string;
  readonly definition: DocumentMoteur;
}

/** The file name with ".pdf" appended unless it already ends so. */
export function avecExtensionPdf(nom: string): string {
  return nom.toLowerCase().endsWith('.pdf') ? nom : `${nom}.pdf`;
}

function avecAvertissement(message: string, imagesOmises: readonly string[]): string {
  const avertissement = messageImagesOmises(imagesOmises);
  return avertissement === '' ? message : `${message} ${avertissement}`;
}

/** The engine document, built only when a caller reads it (the worker builds its own). */
function avecDefinition<T extends object>(resultat: T, contenu: ContenuDocument): T & { readonly definition: DocumentMoteur } {
  let definition: DocumentMoteur | undefined;
  return Object.defineProperty(resultat, 'definition', {
    enumerable: true,
    get: () => (definition ??= construireDocumentPdf(contenu)),
  }) as T & { readonly definition: DocumentMoteur };
}

/** Builds, renders and saves the PDF; fails when the engine cannot be loaded or rejects the document. */
export async function exporterPdf(contenu: ContenuDocument, nomFichier: string, ouvrirApres = false): Promise<ResultatExportPdf> {
  const rendu = await rendreContenu(contenu);
  const r = await enregistrerFichier(avecExtensionPdf(nomFichier), TYPE_MIME_PDF, rendu.base64, ouvrirApres);
  return avecDefinition({ ok: r.ok, chemin: r.chemin, message: avecAvertissement(r.message, rendu.imagesOmises) }, contenu);
}

export interface ResultatPdfApercu {
  ok: true;
  base64: string;
  readonly definition: DocumentMoteur;
}

/** Builds and renders without saving. */
export async function pdfPourApercu(contenu: ContenuDocument): Promise<ResultatPdfApercu> {
  const rendu = await rendreContenu(contenu);
  return avecDefinition({ ok: true as const, base64: rendu.base64 }, contenu);
}

export interface ResultatImpressionDocument extends ResultatImpression {
  readonly definition: DocumentMoteur;
}

/** Prints the HTML page of the document; its PDF is rendered only if the print operation asks for it. */
export async function imprimerDocument(contenu: ContenuDocument): Promise<ResultatImpressionDocument> {
  const orientation = contenu.orientation ?? 'portrait';
  const complet = { ...contenu, orientation };
  const r = await imprimerPage({
    page: construirePageImpression(complet),
    titre: contenu.titre,
    orientation,
    pdf: async () => (await rendreContenu(complet)).base64,
  });
  return avecDefinition(r, complet);
}
