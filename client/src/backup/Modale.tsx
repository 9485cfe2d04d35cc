/**
 * A modal dialog of the frame: labelled, the first control focused when it
 * opens, Tab kept inside, focus given back when it closes. Escape asks to
 * close, like the frame's Back.
 */
import type { ComponentChildren } from 'preact';
import { BoiteModale } from '../shell/BoiteModale';
import '../../assets/sauvegarde.css';

interface Proprietes {
  libelle: string;
  testId?: string;
  classe?: string;
  onFermer: () => void;
  children: ComponentChildren;
}

/** A control marked `data-focus-initial` takes focus first, else the first field or button. */
function premierControle(boite: HTMLElement): HTMLElement | null {
  return boite.querySelector<HTMLElement>('[data-focus-initial]') ?? boite.querySelector<HTMLElement>('input, button');
}

export function Modale({ libelle, testId, classe = '', onFermer, children }: Proprietes) {
  return (
    <div class="kestor-voile">
      <BoiteModale
        libelle={libelle}
        testId={testId}
        classe={`kestor-dialogue ${classe}`}
        onFermer={onFermer}
        premierControle={premierControle}
      >
        {children}
      </BoiteModale>
    </div>
  );
}
