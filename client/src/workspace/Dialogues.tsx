/** The module screen's questions: delete confirmation and unsaved changes. */
import type { ComponentChildren } from 'preact';
import { Dialogue } from './Dialogue';

/**
 * A question before something that cannot be taken back: the question, then
 * a button that keeps things as they are and a red one that goes ahead.
 */
export function DialogueConfirmation(props: {
  titre: string;
  testId: string;
  testIdConfirmer: string;
  libelleGarder: string;
  libelleConfirmer: string;
  enCours: boolean;
  /** Closing (Escape, the backdrop); the keep button calls `onGarder`. */
  onFermer: () => void;
  onGarder: () => void;
  onConfirmer: () => void;
  children: ComponentChildren;
}) {
  return (
    <Dialogue libelle={props.titre} testId={props.testId} onFermer={props.onFermer}>
      <h2 class="kestor-ws-dialogue-titre">{props.titre}</h2>
      <p>{props.children}</p>
      <div class="kestor-ws-dialogue-boutons">
        <button type="button" class="kestor-ws-bouton" disabled={props.enCours} onClick={props.onGarder}>
          {props.libelleGarder}
        </button>
        <button
          type="button"
          class="kestor-ws-bouton kestor-ws-danger"
          data-testid={props.testIdConfirmer}
          disabled={props.enCours}
          onClick={props.onConfirmer}
        >
          {props.libelleConfirmer}
        </button>
      </div>
    </Dialogue>
  );
}

export function DialogueSuppression(props: { libelle: string; enCours: boolean; onAnnuler: () => void; onConfirmer: () => void }) {
  return (
    <DialogueConfirmation
      titre="Confirmer la suppression"
      testId="modal-suppression"
      testIdConfirmer="confirmer-suppression"
      libelleGarder="Annuler"
      libelleConfirmer="Confirmer la suppression"
      enCours={props.enCours}
      // Once confirmed, the deletion runs to its end: closing the question then would only hide it.
      onFermer={props.enCours ? () => undefined : props.onAnnuler}
      onGarder={props.onAnnuler}
      onConfirmer={props.onConfirmer}
    >
      Voulez-vous supprimer définitivement <strong>{props.libelle}</strong> ? Cette opération est enregistrée dans le journal
      d'audit SHA-256.
    </DialogueConfirmation>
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
