/**
 * The PDF engine's own thread: a long list statement takes seconds to lay
 * out, and the page must stay responsive meanwhile. It receives a document
 * content with its images ready and answers with the PDF as base64 text.
 */
import type { ContenuDocument } from './contenu';
import { rendreContenuIci, type RenduPdf } from './rendreIci';

export interface DemandeRendu {
  id: number;
  contenu: ContenuDocument;
}

export type ReponseRendu = { id: number; ok: true; rendu: RenduPdf } | { id: number; ok: false; message: string };

interface Portee {
  onmessage: ((e: MessageEvent<DemandeRendu>) => void) | null;
  postMessage(reponse: ReponseRendu): void;
}

const portee = self as unknown as Portee;

portee.onmessage = (e) => {
  const { id, contenu } = e.data;
  rendreContenuIci(contenu).then(
    (rendu) => {
      portee.postMessage({ id, ok: true, rendu });
    },
    (erreur: unknown) => {
      portee.postMessage({ id, ok: false, message: erreur instanceof Error ? erreur.message : String(erreur) });
    },
  );
};
