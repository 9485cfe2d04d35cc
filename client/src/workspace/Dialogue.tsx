/**
 * A modal dialog of the module screen: labelled, focus kept inside while it
 * is open and given back afterwards, Escape and the backdrop close it.
 */
import type { ComponentChildren } from 'preact';
import { BoiteModale, FOCALISABLES } from '../shell/BoiteModale';

interface Proprietes {
  libelle: string;
  testId: string;
  onFermer: () => void;
  /** "feuille" slides up from the bottom edge (phone action sheet). */
  variante?: 'centre' | 'feuille';
  /** An extra class of the box (a wider dialog). */
  classe?: string;
  children: ComponentChildren;
}

function premierControle(boite: HTMLElement): HTMLElement | null {
  return boite.querySelector<HTMLElement>(FOCALISABLES);
}

export function Dialogue({ libelle, testId, onFermer, variante = 'centre', classe, children }: Proprietes) {
  return (
    <div
      class={`kestor-ws-voile kestor-ws-voile-${variante}`}
      onClick={(e) => {
        if (e.target === e.currentTarget) onFermer();
      }}
    >
      <BoiteModale
        libelle={libelle}
        testId={testId}
        classe={`kestor-ws-dialogue kestor-ws-dialogue-${variante}${classe === undefined ? '' : ` ${classe}`}`}
        onFermer={onFermer}
        premierControle={premierControle}
      >
        {children}
      </BoiteModale>
    </div>
  );
}
