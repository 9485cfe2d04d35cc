/**
 * The title dialog: the certificate or diploma shown as a sheet, with its
 * download as an official PDF.
 */
import { useEffect, useState } from 'preact/hooks';
import { Modale } from '../backup/Modale';
import { texteErreur } from '../host/bridge';
import { MARQUE_EDITEUR, NOM_RESPONSABLE, SLOGAN_EDITEUR, TELEPHONE_SUPPORT_AFFICHE, TITRE_RESPONSABLE } from '../host/editeur';
import { CACHET_EDITEUR, LOGO_EDITEUR, SIGNATURE_EDITEUR } from '../shell/imagesEditeur';
import { EVENEMENT_RETOUR_MODULE } from '../shell/retour';
import { declarationEcran, faitA, intituleTitre, type DonneesTitre, type ImagesTitre } from '../documents/titre';
import type { ResultatTitrePdf } from '../documents/exportTitre';

export const IMAGES_EDITEUR: ImagesTitre = { logo: LOGO_EDITEUR, signature: SIGNATURE_EDITEUR, cachet: CACHET_EDITEUR };

export const MESSAGE_TITRE_GENERE = 'Titre PDF généré.';

export type ExporterTitre = (titre: DonneesTitre & { apprenant: string }) => Promise<ResultatTitrePdf>;

async function exporterParDefaut(donnees: DonneesTitre & { apprenant: string }): Promise<ResultatTitrePdf> {
  const { exporterTitrePdf } = await import('../documents/exportTitre');
  return exporterTitrePdf({ donnees, images: IMAGES_EDITEUR });
}

export interface ProprietesDialogueTitre {
  titre: DonneesTitre;
  apprenant: string;
  /** The outcome of the download, for the screen's message line. */
  onMessage: (message: string) => void;
  onFermer: () => void;
  exporter?: ExporterTitre;
}

export function DialogueTitre({ titre, apprenant, onMessage, onFermer, exporter = exporterParDefaut }: ProprietesDialogueTitre) {
  const [enCours, setEnCours] = useState(false);
  const [resultat, setResultat] = useState<string | null>(null);
  const diplome = titre.typeTitre === 'diplome';

  // Back closes the dialog before it leaves the screen.
  useEffect(() => {
    const surRetour = (e: Event) => {
      e.preventDefault();
      onFermer();
    };
    window.addEventListener(EVENEMENT_RETOUR_MODULE, surRetour);
    return () => {
      window.removeEventListener(EVENEMENT_RETOUR_MODULE, surRetour);
    };
  }, [onFermer]);

  const telecharger = async () => {
    setEnCours(true);
    let message: string;
    try {
      const r = await exporter({ ...titre, apprenant });
      message = r.message === '' ? MESSAGE_TITRE_GENERE : r.message;
    } catch (e) {
      // A title that cannot be rendered says so: the button never does nothing.
      message = `Erreur export PDF : ${texteErreur(e)}`;
    }
    setEnCours(false);
    setResultat(message);
    onMessage(message);
  };

  return (
    <Modale libelle="Titre officiel KESTOR" testId="dialogue-titre" classe="kestor-dialogue-titre" onFermer={onFermer}>
      <div class="kestor-titre-tete">
        <h2>{diplome ? 'Diplôme officiel KESTOR' : 'Certificat de réussite KESTOR'}</h2>
        <button type="button" class="kestor-bouton" data-testid="fermer-titre" onClick={onFermer}>
          Fermer
        </button>
      </div>
      <div class="kestor-titre-feuille" data-testid="feuille-titre">
        <div class="kestor-titre-bande" aria-hidden="true" />
        <div class="kestor-titre-entete">
          <div>
            <div class="kestor-titre-marque">{MARQUE_EDITEUR}</div>
            <div class="kestor-titre-slogan">{SLOGAN_EDITEUR}</div>
            <div class="kestor-titre-support">{TELEPHONE_SUPPORT_AFFICHE}</div>
          </div>
          <img class="kestor-titre-logo" src={LOGO_EDITEUR} alt="Logo officiel KESTOR" />
          <div class="kestor-titre-references">
            <div>
              <strong>Réf. :</strong> <span data-testid="reference-titre">{titre.reference}</span>
            </div>
            <div>{`Réussite : ${titre.dateReussite}`}</div>
            <div>{`Délivré le : ${titre.dateDelivrance}`}</div>
          </div>
        </div>
        <div class="kestor-titre-intitule">{intituleTitre(titre.typeTitre)}</div>
        <div class="kestor-titre-apprenant">{apprenant}</div>
        <p class="kestor-titre-declaration">{declarationEcran(titre, apprenant)}</p>
        <div class="kestor-titre-signature">
          <div class="kestor-titre-fait">{faitA(titre.dateDelivrance)}</div>
          <div class="kestor-titre-pour">{`POUR ${MARQUE_EDITEUR}`}</div>
          <div class="kestor-titre-fonction">{TITRE_RESPONSABLE}</div>
          <div class="kestor-titre-images">
            <img class="kestor-titre-paraphe" src={SIGNATURE_EDITEUR} alt="Signature Manager KESTOR" />
            <img class="kestor-titre-cachet" src={CACHET_EDITEUR} alt="Cachet officiel KESTOR" />
          </div>
          <div class="kestor-titre-filet" aria-hidden="true" />
          <div class="kestor-titre-nom">{NOM_RESPONSABLE}</div>
        </div>
      </div>
      {resultat !== null && (
        <p class="kestor-message" role="status" data-testid="resultat-titre">
          {resultat}
        </p>
      )}
      <div class="kestor-dialogue-actions">
        <button
          type="button"
          class="kestor-bouton kestor-bouton-primaire"
          data-testid="telecharger-titre-pdf"
          disabled={enCours}
          onClick={() => void telecharger()}
        >
          Télécharger en PDF officiel
        </button>
      </div>
    </Modale>
  );
}
