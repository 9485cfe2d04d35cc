/**
 * A modal dialog of the module screen: labelled, focus kept inside while it
 * is open and given back afterwards, Escape and the backdrop close it.
 */
import type { ComponentChildren } from 'preact';
import { useEffect, useRef } from 'preact/hooks';

interface Proprietes {
  libelle: string;
  testId: string;
  onFermer: () => void;
  /** "feuille" slides up from the bottom edge (phone action sheet). */
  variante?: 'centre' | 'feuille';
  children: ComponentChildren;
}

const FOCALISABLES = 'button:not([disabled]), [href], input:not([disabled]), select:not([disabled]), textarea:not([disabled]), [tabindex]:not([tabindex="-1"])';

export function Dialogue({ libelle, testId, onFermer, variante = 'centre', children }: Proprietes) {
  const boite = useRef<HTMLDivElement>(null);
  const fermer = useRef(onFermer);
  fermer.current = onFermer;

  useEffect(() => {
    const precedent = document.activeElement instanceof HTMLElement ? document.activeElement : null;
    const premier = boite.current?.querySelector<HTMLElement>(FOCALISABLES);
    (premier ?? boite.current)?.focus();
    return () => {
      // The element that opened the dialog may be gone (a deleted row); focus is then left alone.
      if (precedent?.isConnected === true) precedent.focus();
    };
  }, []);

  const surTouche = (e: KeyboardEvent) => {
    if (e.key === 'Escape') {
      e.stopPropagation();
      fermer.current();
      return;
    }
    if (e.key !== 'Tab' || boite.current === null) return;
    const elements = [...boite.current.querySelectorAll<HTMLElement>(FOCALISABLES)];
    const premier = elements[0];
    const dernier = elements.at(-1);
    if (premier === undefined || dernier === undefined) return;
    if (e.shiftKey && document.activeElement === premier) {
      e.preventDefault();
      dernier.focus();
    } else if (!e.shiftKey && document.activeElement === dernier) {
      e.preventDefault();
      premier.focus();
    }
  };

  return (
    <div
      class={`kestor-ws-voile kestor-ws-voile-${variante}`}
      onClick={(e) => {
        if (e.target === e.currentTarget) fermer.current();
      }}
    >
      <div
        ref={boite}
        class={`kestor-ws-dialogue kestor-ws-dialogue-${variante}`}
        role="dialog"
        aria-modal="true"
        aria-label={libelle}
        data-testid={testId}
        tabIndex={-1}
        onKeyDown={surTouche}
      >
        {children}
      </div>
    </div>
  );
}
