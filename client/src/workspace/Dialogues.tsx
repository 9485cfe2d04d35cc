/** The module screen's questions: delete confirmation and unsaved changes. */
import { Dialogue } from './Dialogue';

export function DialogueSuppression(props: { libelle: string; enCours: boolean; onAnnuler: () => void; onConfirmer: () => void }) {
  return (
    // Once confirmed, the deletion runs to its end: closing the question then would only hide it.
    <Dialogue libelle="Confirmer la suppression" testId="modal-suppression" onFermer={props.enCours ? () => undefined : props.onAnnuler}>
      <h2 class="kestor-ws-dialogue-titre">Confirmer la suppression</h2>
      <p>
        Voulez-vous supprimer définitivement <strong>{props.libelle}</strong> ? Cette opération est enregistrée dans le journal
        d'audit SHA-256.
      </p>
      <div class="kestor-ws-dialogue-boutons">
        <button type="button" class="kestor-ws-bouton" disabled={props.enCours} onClick={props.onAnnuler}>
          Annuler
        </button>
        <button
          type="button"
          class="kestor-ws-bouton kestor-ws-danger"
          data-testid="confirmer-suppression"
          disabled={props.enCours}
          onClick={props.onConfirmer}
        >
          Confirmer la suppression
        </button>
      </div>
    </Dialogue>
  );
}

export function DialogueProtectionSaisie(props: {
  enCours: boolean;
  onContinuer: () => void;
  onAbandonner: () => void;
  onEnregistrer: () => void;
}) {
  return (
    <Dialogue libelle="Modifications non enregistrées" testId="modal-protection-saisie" onFermer={props.onContinuer}>
      <h2 class="kestor-ws-dialogue-titre">Modifications non enregistrées</h2>
      <p>
        Vous avez commencé à renseigner ce formulaire. Souhaitez-vous enregistrer avant de quitter ou abandonner vos
        modifications ?
      </p>
      <div class="kestor-ws-dialogue-boutons">
        <button type="button" class="kestor-ws-bouton" data-testid="btn-continuer-saisie" onClick={props.onContinuer}>
          Continuer la saisie
        </button>
        <button type="button" class="kestor-ws-bouton" data-testid="btn-abandonner-saisie" onClick={props.onAbandonner}>
          Abandonner
        </button>
        <button
          type="button"
          class="kestor-ws-bouton kestor-ws-primaire"
          data-testid="btn-enregistrer-quitter"
          disabled={props.enCours}
          onClick={props.onEnregistrer}
        >
          Enregistrer
        </button>
      </div>
    </Dialogue>
  );
}
