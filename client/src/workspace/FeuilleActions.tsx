/** The phone's action sheet for one row. */
import type { ComponentChildren } from 'preact';
import type { EnregistrementModule } from '../records/catalogue';
import { libelleLigne } from '../records/presentation';
import { Dialogue } from './Dialogue';

interface Proprietes {
  moduleId: string;
  enregistrement: EnregistrementModule;
  peutEcrire: boolean;
  peutSupprimer: boolean;
  onFermer: () => void;
  onOuvrir: () => void;
  onModifier: () => void;
  onSupprimer: () => void;
  /** The record's document items. */
  documents?: ComponentChildren;
}

export function FeuilleActions(p: Proprietes) {
  const nom = libelleLigne(p.enregistrement);
  return (
    <Dialogue libelle={`Actions — ${nom}`} testId={`menu-actions-ligne-${p.moduleId}`} onFermer={p.onFermer} variante="feuille">
      <div class="kestor-ws-feuille-barre">
        <button type="button" class="kestor-ws-bouton kestor-ws-petit" onClick={p.onFermer}>
          Retour
        </button>
        <strong class="kestor-ws-feuille-titre">{nom}</strong>
        <button type="button" class="kestor-ws-bouton kestor-ws-petit" onClick={p.onFermer}>
          Fermer
        </button>
      </div>
      <div class="kestor-ws-feuille-items">
        <button type="button" class="kestor-ws-feuille-item" data-testid={`action-ouvrir-${p.moduleId}`} onClick={p.onOuvrir}>
          Ouvrir la fiche détaillée
        </button>
        {p.peutEcrire && (
          <button type="button" class="kestor-ws-feuille-item" data-testid={`modifier-ligne-${p.moduleId}`} onClick={p.onModifier}>
            Modifier l'enregistrement
          </button>
        )}
        {p.documents}
        {p.peutSupprimer && (
          <button
            type="button"
            class="kestor-ws-feuille-item kestor-ws-feuille-danger"
            data-testid={`action-supprimer-${p.moduleId}`}
            onClick={p.onSupprimer}
          >
            Supprimer
          </button>
        )}
      </div>
    </Dialogue>
  );
}
