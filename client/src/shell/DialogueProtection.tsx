/** Asked when a navigation would leave a module form with unsaved changes. */
import { useEffect, useRef } from 'preact/hooks';

export function DialogueProtection({ onRester, onQuitter }: { onRester: () => void; onQuitter: () => void }) {
  const rester = useRef<HTMLButtonElement>(null);
  useEffect(() => {
    // The safe choice takes the focus, so Enter never discards input.
    rester.current?.focus();
  }, []);
  return (
    <div class="kestor-voile" data-testid="voile-protection-nav">
      <div
        class="kestor-dialogue"
        role="dialog"
        aria-modal="true"
        aria-label="Quitter le formulaire en cours"
        data-testid="modal-protection-nav"
      >
        <h2>Modifications non enregistrées</h2>
        <p>
          Un formulaire en cours comporte des modifications non enregistrées. Voulez-vous rester sur ce formulaire ou
          quitter sans enregistrer ?
        </p>
        <div class="kestor-dialogue-actions">
          <button type="button" class="kestor-bouton" data-testid="btn-continuer-saisie" ref={rester} onClick={onRester}>
            Continuer la saisie
          </button>
          <button
            type="button"
            class="kestor-bouton kestor-bouton-danger"
            data-testid="btn-quitter-sans-enregistrer"
            onClick={onQuitter}
          >
            Quitter sans enregistrer
          </button>
        </div>
      </div>
    </div>
  );
}
