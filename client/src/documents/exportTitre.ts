/** Saving a certificate or diploma as PDF into the Documents folder. */
import { enregistrerFichier } from '../host/fichiers';
import { TYPE_MIME_PDF } from './export';
import type { DocumentMoteur } from './pdf';
import { messageImagesOmises, rendreTitre, type ConvertisseurImage } from './rendu';
import { construireDocumentTitre, nomFichierTitre, type TitreAImprimer } from './titre';

export interface ResultatTitrePdf {
  ok: boolean;
  chemin: string;
  message: string;
  readonly definition: DocumentMoteur;
}

/**
 * Renders and saves the title (not opened afterwards). Rejects when the
 * engine cannot render it; a failed save is an `ok` false result.
 */
export async function exporterTitrePdf(titre: TitreAImprimer, convertir?: ConvertisseurImage): Promise<ResultatTitrePdf> {
  const rendu = await rendreTitre(titre, convertir);
  const r = await enregistrerFichier(nomFichierTitre(titre.donnees), TYPE_MIME_PDF, rendu.base64, false);
  const avertissement = messageImagesOmises(rendu.imagesOmises);
  return {
    ok: r.ok,
    chemin: r.chemin,
    message: avertissement === '' || r.message === '' ? r.message : `${r.message} ${avertissement}`,
    definition: construireDocumentTitre(titre),
  };
}
