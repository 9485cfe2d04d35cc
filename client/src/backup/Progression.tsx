/**
 * Progress of a long file operation, shown only once it has lasted 300 ms:
 * quick operations end without a flicker, slow ones show what they do.
 */
import { useEffect, useRef, useState } from 'preact/hooks';
import type { Progression } from './octets';

export const DELAI_PROGRESSION_MS = 300;

export interface EtatProgression {
  etape: string;
  part: number | null;
}

export interface SuiviProgression {
  /** The progress to show, or null (not started, or not yet 300 ms). */
  affichee: EtatProgression | null;
  commencer: () => void;
  arreter: () => void;
  suivre: Progression;
}

export function useProgression(delaiMs = DELAI_PROGRESSION_MS): SuiviProgression {
  const [etat, setEtat] = useState<EtatProgression>({ etape: 'Traitement', part: null });
  const [visible, setVisible] = useState(false);
  const minuterie = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);

  useEffect(
    () => () => {
      clearTimeout(minuterie.current);
    },
    [],
  );

  return {
    affichee: visible ? etat : null,
    commencer: () => {
      clearTimeout(minuterie.current);
      setEtat({ etape: 'Traitement', part: null });
      setVisible(false);
      minuterie.current = setTimeout(() => {
        setVisible(true);
      }, delaiMs);
    },
    arreter: () => {
      clearTimeout(minuterie.current);
      setVisible(false);
    },
    suivre: (etape, part) => {
      setEtat({ etape, part });
    },
  };
}

export function texteProgression(p: EtatProgression): string {
  return p.part === null ? `${p.etape}…` : `${p.etape}… ${Math.round(p.part * 100)}\u00a0%`;
}

export function LigneProgression({ progression, testId }: { progression: EtatProgression; testId: string }) {
  return (
    <div class="kestor-progression" role="status" data-testid={testId}>
      <span>{texteProgression(progression)}</span>
      {progression.part === null ? <progress /> : <progress value={progression.part} max={1} />}
    </div>
  );
}
