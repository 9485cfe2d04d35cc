/** About: the application's identity and its publisher. */
import { IDENTITE } from '../records/catalogue';
import {
  NOM_RESPONSABLE,
  SITE_EDITEUR,
  SLOGAN_EDITEUR,
  TELEPHONE_SUPPORT_AFFICHE,
  TITRE_RESPONSABLE,
} from '../host/editeur';
import { CACHET_EDITEUR, LOGO_EDITEUR, SIGNATURE_EDITEUR } from './imagesEditeur';

export function EcranAPropos() {
  return (
    <section class="kestor-carte kestor-apropos" data-testid="ecran-apropos">
      <div class="kestor-apropos-tete">
        <img src="./favicon.svg" alt={`Logo HDR ${IDENTITE.nom}`} width={58} height={58} />
        <span class="kestor-fond-blanc">
          <img src={LOGO_EDITEUR} alt="Logo officiel KESTOR" height={40} />
        </span>
        <div>
          <h2>{`À propos — ${IDENTITE.nom}`}</h2>
          <p class="kestor-texte-doux">{`Version publique ${IDENTITE.version}`}</p>
        </div>
      </div>
      <p>{IDENTITE.finalite}</p>
      <p>
        <strong>Version publique :</strong> {IDENTITE.version}
        <br />
        <strong>Assistance officielle KESTOR (WhatsApp) :</strong> {TELEPHONE_SUPPORT_AFFICHE}
        <br />
        <strong>Portail officiel :</strong> {SITE_EDITEUR}
      </p>
      <hr />
      <div class="kestor-carte-editeur" data-testid="carte-editeur">
        <p class="kestor-editeur-legende">Éditeur officiel</p>
        <p class="kestor-editeur-slogan">
          <em>{SLOGAN_EDITEUR}</em>
        </p>
        <div class="kestor-editeur-signataire">
          <p>
            POUR <span class="kestor-marque">KESTOR</span>
          </p>
          <p class="kestor-editeur-titre">{TITRE_RESPONSABLE}</p>
          <div class="kestor-editeur-images">
            <img
              class="kestor-editeur-signature"
              src={SIGNATURE_EDITEUR}
              alt="Signature officielle du Manager KESTOR"
              height={82}
            />
            <img src={CACHET_EDITEUR} alt="Cachet circulaire officiel KESTOR" width={98} height={98} />
          </div>
          <div class="kestor-filet-or" aria-hidden="true" />
          <p class="kestor-editeur-nom">{NOM_RESPONSABLE}</p>
        </div>
      </div>
    </section>
  );
}
