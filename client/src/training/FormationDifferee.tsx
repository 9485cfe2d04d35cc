/** Loads the training screen on first use: it is not needed at start-up. */
import { ecranDiffere } from '../shell/ecranDiffere';
import type { ProprietesEcranFormation } from './EcranFormation';

export const FormationDifferee = ecranDiffere<ProprietesEcranFormation>(
  () => import('./EcranFormation').then((m) => m.EcranFormation),
  (texte) => (
    <section class="kestor-carte" data-testid="ecran-formation">
      <p class="kestor-message kestor-message-erreur" role="alert">
        {`Formation indisponible : ${texte}`}
      </p>
    </section>
  ),
);
