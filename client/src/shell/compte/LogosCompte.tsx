import { IDENTITE } from '../../records/catalogue';
import { LOGO_EDITEUR } from '../imagesEditeur';

/** The application's and the publisher's logos above a sign-in screen's title. */
export function LogosCompte() {
  return (
    <div class="kestor-compte-logos">
      <img src="./favicon.svg" width={50} height={50} alt={`Logo ${IDENTITE.nom}`} />
      <span class="kestor-compte-logo-editeur">
        <img src={LOGO_EDITEUR} height={40} alt="Logo officiel KESTOR" />
      </span>
    </div>
  );
}
