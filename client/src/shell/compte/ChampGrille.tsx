import type { ComponentChildren, Ref, TargetedInputEvent } from 'preact';

interface ProprietesChampGrille {
  id: string;
  libelle: string;
  /** Share of the line in percent, from 768 px wide. */
  ratio?: number | undefined;
  ligne?: number | undefined;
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

interface ProprietesChampTexte extends Omit<ProprietesChampGrille, 'children'> {
  testId: string;
  valeur: string;
  onInput: (e: TargetedInputEvent<HTMLInputElement>) => void;
  champ?: Ref<HTMLInputElement>;
  autocomplete?: string;
  autocapitalize?: 'none';
  spellcheck?: boolean;
  placeholder?: string;
}

/** A one-line text field of the form grid. */
export function ChampTexteGrille({ id, libelle, ratio, ligne, testId, valeur, onInput, champ = null, ...attributs }: ProprietesChampTexte) {
  return (
    <ChampGrille id={id} libelle={libelle} ratio={ratio} ligne={ligne}>
      <input ref={champ} id={id} data-testid={testId} type="text" {...attributs} value={valeur} onInput={onInput} />
    </ChampGrille>
  );
}
