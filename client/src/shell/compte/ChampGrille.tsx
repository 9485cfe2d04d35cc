import type { ComponentChildren } from 'preact';

interface ProprietesChampGrille {
  id: string;
  libelle: string;
  /** Share of the line in percent, from 768 px wide. */
  ratio?: number;
  ligne?: number;
  children: ComponentChildren;
}

/** One field of the adaptive form grid: label above its control. */
export function ChampGrille({ id, libelle, ratio, ligne, children }: ProprietesChampGrille) {
  const grille =
    ratio === undefined
      ? {}
      : { 'data-ratio-pct': String(ratio), 'data-ligne-form': String(ligne ?? 1), style: { '--kestor-ratio': ratio } };
  return (
    <div class="kestor-field" {...grille}>
      <label for={id}>{libelle}</label>
      {children}
    </div>
  );
}
