/** Loads the team screen on first use: it is not needed at start-up. */
import { ecranDiffere } from '../../shell/ecranDiffere';
import type { ProprietesEcranEquipe } from './EcranEquipe';

export const EquipeDifferee = ecranDiffere<ProprietesEcranEquipe>(
  () => import('./EcranEquipe').then((m) => m.EcranEquipe),
  (texte) => (
    <p class="kestor-message kestor-message-erreur" role="alert" data-testid="ecran-equipe">
      {`Écran Équipe indisponible : ${texte}`}
    </p>
  ),
);
