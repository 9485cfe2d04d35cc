/**
 * Saving a file built as byte slices: the host receives it in parts of a few
 * megabytes (never one huge base64 text and bridge call); a browser downloads
 * a blob assembled from the slices, with no base64 at all.
 */
import { hostDisponible } from '../host/bridge';
import { enregistrerFichierEnParties, telechargerBlob, type ResultatFichier } from '../host/fichiers';
import { ceder, type Progression } from './octets';

/** Bytes handled between two yields to the page. */
const OCTETS_ENTRE_PAUSES = 2 << 20;

export const ETAPE_PREPARATION = 'Préparation du fichier';
export const ETAPE_ENREGISTREMENT = 'Enregistrement du fichier';

/**
 * Saves the slices under the file name (never opened afterwards). `taille`
 * is the expected size in bytes, for progress only.
 */
export async function enregistrerMorceaux(
  nomFichier: string,
  typeMime: string,
  morceaux: Iterable<Uint8Array<ArrayBuffer>>,
  taille: number,
  onProgres: Progression,
): Promise<ResultatFichier> {
  let faits = 0;
  let pause = 0;
  const avancer = async (n: number) => {
    faits += n;
    if (faits - pause < OCTETS_ENTRE_PAUSES) return;
    pause = faits;
    onProgres(ETAPE_PREPARATION, taille > 0 ? Math.min(1, faits / taille) : null);
    await ceder();
  };

  if (hostDisponible()) {
    // The slices are built while the parts go: one step from start to end.
    onProgres(ETAPE_ENREGISTREMENT, taille > 0 ? 0 : null);
    return enregistrerFichierEnParties(nomFichier, morceaux, {
      onProgres: (envoyes) => {
        onProgres(ETAPE_ENREGISTREMENT, taille > 0 ? Math.min(1, envoyes / taille) : null);
      },
    });
  }

  // Blobs made of blobs share their parts instead of copying them, so each
  // batch of slices can be let go as soon as it joined the file.
  let blob = new Blob([], { type: typeMime });
  let lot: Uint8Array<ArrayBuffer>[] = [];
  let octetsLot = 0;
  for (const m of morceaux) {
    lot.push(m);
    octetsLot += m.length;
    if (octetsLot >= OCTETS_ENTRE_PAUSES) {
      blob = new Blob([blob, ...lot], { type: typeMime });
      lot = [];
      octetsLot = 0;
    }
    await avancer(m.length);
  }
  blob = new Blob([blob, ...lot], { type: typeMime });
  onProgres(ETAPE_ENREGISTREMENT, null);
  return telechargerBlob(nomFichier, blob);
}
