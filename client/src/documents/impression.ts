/**
 * The print operation: the HTML page is written into an invisible frame
 * whose print dialog opens shortly after. The frame goes away when its
 * printing ends (afterprint), however long the user keeps the dialog open.
 */
import type { Orientation } from './geometrie';

export interface ResultatImpression {
  ok: boolean;
  message: string;
}

export interface DemandeImpression {
  /** The complete HTML print page. */
  page: string;
  /** Job name. */
  titre: string;
  orientation: Orientation;
  /**
   * The PDF of the same document, for a host that prints PDFs itself. The
   * desktop prints the HTML page and never asks for it, so it is rendered
   * only on demand.
   */
  pdf?: () => Promise<string>;
}

/** Lets the frame lay out its page before the dialog takes a picture of it. */
const DELAI_DIALOGUE_MS = 180;
const CLASSE_CADRE = 'kestor-cadre-impression';

export const MESSAGE_IMPRESSION = "Aperçu d'impression A4 envoyé vers l'imprimante.";

function retirerCadres(doc: Document): void {
  for (const ancien of doc.querySelectorAll(`iframe.${CLASSE_CADRE}`)) ancien.remove();
}

/** Prints the page from an invisible frame. */
export function imprimerPage(demande: DemandeImpression, doc: Document = document): Promise<ResultatImpression> {
  // A frame whose dialog never reported its end is replaced, never piled up.
  retirerCadres(doc);
  const cadre = doc.createElement('iframe');
  cadre.className = CLASSE_CADRE;
  cadre.title = demande.titre;
  cadre.setAttribute('aria-hidden', 'true');
  cadre.tabIndex = -1;
  // Kept laid out (not display:none), or some engines print an empty page.
  cadre.style.cssText = 'position:fixed;right:0;bottom:0;width:0;height:0;border:0;opacity:0;pointer-events:none';
  return new Promise((resolve) => {
    cadre.addEventListener(
      'load',
      () => {
        const fenetre = cadre.contentWindow;
        if (fenetre === null) {
          cadre.remove();
          resolve({ ok: false, message: 'Impression impossible.' });
          return;
        }
        fenetre.addEventListener('afterprint', () => {
          cadre.remove();
        });
        setTimeout(() => {
          try {
            fenetre.focus();
            fenetre.print();
            resolve({ ok: true, message: MESSAGE_IMPRESSION });
          } catch (e) {
            cadre.remove();
            resolve({ ok: false, message: `Impression impossible : ${e instanceof Error ? e.message : String(e)}` });
          }
        }, DELAI_DIALOGUE_MS);
      },
      { once: true },
    );
    cadre.srcdoc = demande.page;
    doc.body.appendChild(cadre);
  });
}
