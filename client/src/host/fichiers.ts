/** Save-file wrapper: host command or browser download. */
import { base64VersOctets } from './base64';
import { hostDisponible, invoke, texteErreur } from './bridge';
import { IDENTITE } from '../records/catalogue';

/** Delay before the object URL of a browser download is released. */
const DELAI_LIBERATION_MS = 1500;

/** Result record of file and document operations. */
export interface ResultatFichier {
  ok: boolean;
  chemin: string;
  message: string;
}

/** Product name without accents nor unusual characters: "KESTOR Plumora". */
export function nomDossierApp(nom: string = IDENTITE.nom): string {
  const propre = nom
    .normalize('NFD')
    .replace(/[\u0300-\u036f]/g, '')
    .replace(/[^A-Za-z0-9 _-]/g, '')
    .trim();
  return propre === '' ? 'KESTOR' : propre;
}

export async function enregistrerFichier(
  nomFichier: string,
  typeMime: string,
  contenuBase64: string,
  ouvrirApres = false,
): Promise<ResultatFichier> {
  if (hostDisponible()) {
    try {
      const chemin = await invoke('enregistrer_fichier_local', {
        dossierApp: nomDossierApp(),
        nomFichier,
        contenuBase64,
        ouvrirApres,
      });
      return { ok: true, chemin, message: `Fichier enregistré dans : ${chemin}` };
    } catch (e) {
      return { ok: false, chemin: '', message: `Échec d'enregistrement Windows : ${texteErreur(e)}` };
    }
  }
  return telecharger(nomFichier, typeMime, contenuBase64);
}

function telecharger(nomFichier: string, typeMime: string, contenuBase64: string): ResultatFichier {
  try {
    return telechargerBlob(nomFichier, new Blob([base64VersOctets(contenuBase64)], { type: typeMime }));
  } catch (e) {
    return { ok: false, chemin: '', message: `Échec du téléchargement : ${texteErreur(e)}` };
  }
}

/**
 * Browser download of content already held as a blob (large files built in
 * slices, which never become one base64 text in a browser).
 */
export function telechargerBlob(nomFichier: string, blob: Blob): ResultatFichier {
  try {
    const url = URL.createObjectURL(blob);
    const lien = document.createElement('a');
    lien.href = url;
    lien.download = nomFichier;
    lien.style.display = 'none';
    document.body.appendChild(lien);
    lien.click();
    lien.remove();
    // Releasing at once can cancel the download in some browsers.
    setTimeout(() => {
      URL.revokeObjectURL(url);
    }, DELAI_LIBERATION_MS);
    return { ok: true, chemin: nomFichier, message: `Fichier « ${nomFichier} » téléchargé.` };
  } catch (e) {
    return { ok: false, chemin: '', message: `Échec du téléchargement : ${texteErreur(e)}` };
  }
}
