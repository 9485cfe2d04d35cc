/** The collaborator's banner above the header: connection, account, drafts waiting, and its two actions. */
import '../../../assets/collaborateur.css';
import { libelleRole } from '../../records/roles';
import type { EtatCollaborateur } from './session';

export interface ProprietesBanniereWifi {
  etat: EtatCollaborateur;
  onSynchroniser: () => void;
  onDeconnecter: () => void;
  onFermerAvis: () => void;
}

export function BanniereWifi({ etat, onSynchroniser, onDeconnecter, onFermerAvis }: ProprietesBanniereWifi) {
  const compte = etat.compte;
  return (
    <>
      <div
        class={`kestor-banniere kestor-banniere-wifi${etat.enLigne ? '' : ' hors-ligne'}`}
        role="status"
        data-testid="banniere-wifi-secondaire"
      >
        <span>
          <span data-testid="statut-wifi-secondaire">
            {etat.enLigne ? 'Connecté au Wi-Fi équipe' : 'Hors ligne (brouillons locaux actifs)'}
          </span>
          {compte !== null && ` · ${compte.nom_complet} (${libelleRole(compte.role)})`}
          {etat.enAttente > 0 && (
            <>
              {' '}
              <strong data-testid="compteur-brouillons-wifi">{`· ${etat.enAttente} opération(s) en attente`}</strong>
            </>
          )}
        </span>
        <button type="button" class="kestor-bouton" data-testid="btn-sync-wifi-maintenant" onClick={onSynchroniser}>
          Synchroniser
        </button>
        <button type="button" class="kestor-bouton" data-testid="btn-deconnexion-wifi" onClick={onDeconnecter}>
          Déconnexion
        </button>
      </div>
      {etat.avis !== null && (
        <div class="kestor-avis-wifi" role="alert" data-testid="avis-wifi">
          <span>{etat.avis}</span>
          <button type="button" class="kestor-bouton" onClick={onFermerAvis}>
            Fermer
          </button>
        </div>
      )}
    </>
  );
}
