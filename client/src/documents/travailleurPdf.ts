/**
 * The PDF engine's own thread: a long list statement takes seconds to lay
 * out, and the page must stay responsive meanwhile. It receives a document
 * content (or a title) with its images ready and answers with the PDF as base64 text.
 */
import type { ContenuDocument } from './contenu';
import { rendreContenuIci, rendreTitreIci, type RenduPdf } from './rendreIci';
import type { TitreAImprimer } from './titre';

export type DemandeRendu = { id: number; contenu: ContenuDocument } | { id: number; titre: TitreAImprimer };

export type ReponseRendu = { id: number; ok: true; rendu: RenduPdf } | { id: number; ok: false; message: string };

interface Portee {
  onmessage: ((e: MessageEvent<DemandeRendu>) => void) | null;
  postMessage(reponse: ReponseRendu): void;
}

const portee = self as unknown as Portee;

portee.onmessage = (e) => {
  const demande = e.data;
  const { id } = demande;
  ('titre' in demande ? rendreTitreIci(demande.titre) : rendreContenuIci(demande.contenu)).then(
    (rendu) => {
      portee.postMessage({ id, ok: true, rendu });
    },
    (erreur: unknown) => {
      portee.postMessage({ id, ok: false, message: erreur instanceof Error ? erreur.message : String(erreur) });
    },
  );
};
