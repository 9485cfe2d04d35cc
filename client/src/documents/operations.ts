/**
 * The document operations of the module screen, each ending in the message
 * the screen shows. Loaded with the builders on the first document action,
 * so none of it weighs on the start-up path.
 */
import { base64VersOctets } from '../host/base64';
import { hostDisponible, texteErreur } from '../host/bridge';
import { enregistrerFichier } from '../host/fichiers';
import {
  contenuModule,
  ficheVierge,
  nomFichierDocument,
  nomFichierPartage,
  nomFichierVierge,
  type ContexteDocuments,
  type EnregistrementDocument,
  type TypeDocumentModule,
} from './documentsModule';
import { exporterPdf, imprimerDocument, pdfPourApercu, TYPE_MIME_PDF } from './export';
import { libelleOrientation, type Orientation } from './geometrie';

export { contenuModule } from './documentsModule';

export interface DemandeDocument {
  enregistrements: readonly EnregistrementDocument[];
  titre: string;
  orientation: Orientation;
  type: TypeDocumentModule;
}

function avecOrientation(message: string, orientation: Orientation): string {
  return `${message} (${libelleOrientation(orientation)})`;
}

/** Exports the document as PDF under "{module}-{orientation}-{ms}.pdf". */
export async function exporterDocumentModule(ctx: ContexteDocuments, d: DemandeDocument, ms: number, ouvrirApres = false): Promise<string> {
  const libelle = libelleOrientation(d.orientation);
  try {
    const contenu = contenuModule(ctx, d.enregistrements, d.titre, d.orientation, d.type);
    const r = await exporterPdf(contenu, nomFichierDocument(ctx.module.id, d.orientation, ms), ouvrirApres);
    if (r.message !== '') return avecOrientation(r.message, d.orientation);
    return r.ok ? `Export PDF terminé (${libelle}).` : "Échec de l'export PDF.";
  } catch (e) {
    return `Erreur export PDF : ${texteErreur(e)}`;
  }
}

export async function imprimerDocumentModule(ctx: ContexteDocuments, d: DemandeDocument): Promise<string> {
  const libelle = libelleOrientation(d.orientation);
  try {
    const r = await imprimerDocument(contenuModule(ctx, d.enregistrements, d.titre, d.orientation, d.type));
    if (r.message !== '') return avecOrientation(r.message, d.orientation);
    return r.ok ? `Impression prête (${libelle}).` : 'Impression impossible.';
  } catch (e) {
    return `Erreur impression : ${texteErreur(e)}`;
  }
}

/** Exports the blank form at once, under a name that a new one of the same orientation replaces. */
export async function exporterFicheVierge(ctx: ContexteDocuments, orientation: Orientation): Promise<string> {
  const libelle = libelleOrientation(orientation);
  try {
    const r = await exporterPdf(ficheVierge(ctx, orientation), nomFichierVierge(ctx.module.id, orientation));
    if (r.message !== '') return avecOrientation(r.message, orientation);
    return r.ok ? `Fiche vierge PDF générée (${libelle}).` : 'Échec fiche vierge.';
  } catch (e) {
    return `Erreur export PDF : ${texteErreur(e)}`;
  }
}

export const MESSAGE_PARTAGE_IMPOSSIBLE = 'Partage PDF impossible.';

/**
 * Hands the rendered PDF to the share operation: the desktop saves it for
 * the user to send; a browser that can share files offers its share sheet,
 * else downloads it.
 */
export async function partagerPdfModule(ctx: ContexteDocuments, d: DemandeDocument): Promise<string> {
  try {
    const { base64 } = await pdfPourApercu(contenuModule(ctx, d.enregistrements, d.titre, d.orientation, d.type));
    const nom = nomFichierPartage(ctx.module.id, d.orientation);
    const partage = await partagerParNavigateur(nom, base64);
    if (partage !== null) return partage;
    const r = await enregistrerFichier(nom, TYPE_MIME_PDF, base64, false);
    return r.ok ? `Fichier prêt à partager : ${r.chemin}` : MESSAGE_PARTAGE_IMPOSSIBLE;
  } catch {
    return MESSAGE_PARTAGE_IMPOSSIBLE;
  }
}

/** The browser's share sheet for a file, when there is no host and the browser can share files; null otherwise. */
async function partagerParNavigateur(nom: string, base64: string): Promise<string | null> {
  if (hostDisponible()) return null;
  if (typeof navigator.share !== 'function' || typeof navigator.canShare !== 'function') return null;
  const fichier = new File([base64VersOctets(base64)], nom, { type: TYPE_MIME_PDF });
  if (!navigator.canShare({ files: [fichier] })) return null;
  try {
    await navigator.share({ files: [fichier], title: nom });
    return `Fichier prêt à partager : ${nom}`;
  } catch (e) {
    // The user closing the sheet is not a failure to report as one.
    if (e instanceof DOMException && e.name === 'AbortError') return '';
    throw e;
  }
}
