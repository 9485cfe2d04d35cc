/** The two-button orientation choice shown before printing and in the settings. */
import '../../assets/documents.css';
import { libelleCourtOrientation, ORIENTATIONS, type Orientation } from './orientation';
import { orientationRecommandee, type TypeDocument } from './preferences';

interface Proprietes {
  orientation: Orientation;
  type: TypeDocument;
  onChange: (orientation: Orientation) => void;
  /** Smaller buttons and no recommendation, for tool bars. */
  compact?: boolean;
  /** Prefix of the test ids: "{prefixe}-selecteur", "{prefixe}-portrait", "{prefixe}-landscape". */
  prefixe?: string;
}

export function SelecteurOrientation({ orientation, type, onChange, compact = false, prefixe = 'orientation' }: Proprietes) {
  return (
    <div
      role="radiogroup"
      aria-label="Orientation du document A4 (impression et PDF)"
      class={`kestor-doc-orientation${compact ? ' compact' : ''}`}
      data-testid={`${prefixe}-selecteur`}
    >
      <span class="kestor-doc-orientation-legende">Orientation :</span>
      {ORIENTATIONS.map((o) => (
        <button
          key={o}
          type="button"
          role="radio"
          aria-checked={o === orientation}
          class={`kestor-ws-bouton kestor-doc-choix${o === orientation ? ' primaire' : ''}`}
          data-testid={`${prefixe}-${o}`}
          onClick={() => {
            onChange(o);
          }}
        >
          {libelleCourtOrientation(o)}
        </button>
      ))}
      {!compact && <span class="kestor-doc-recommande">(Recommandé : {libelleCourtOrientation(orientationRecommandee(type))})</span>}
    </div>
  );
}
