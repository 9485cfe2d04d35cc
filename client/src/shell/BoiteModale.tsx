/**
 * The box of a modal dialog, labelled, and what it does with the keyboard:
 * the first control focused when it opens, Tab kept inside, Escape asks to
 * close, and focus given back to what opened it when it closes.
 */
import type { ComponentChildren } from 'preact';
import { useEffect, useRef } from 'preact/hooks';

export const FOCALISABLES =
  'button:not([disabled]), [href], input:not([disabled]), select:not([disabled]), textarea:not([disabled]), [tabindex]:not([tabindex="-1"])';

/**
 * `premierControle` picks what takes focus on opening; the box itself does
 * when it gives nothing.
 */
function useBoiteModale(onFermer: () => void, premierControle: (boite: HTMLElement) => HTMLElement | null) {
  const boite = useRef<HTMLDivElement>(null);
  const dernierFermer = useRef(onFermer);
  dernierFermer.current = onFermer;
  const choisir = useRef(premierControle);

  useEffect(() => {
    const precedent = document.activeElement instanceof HTMLElement ? document.activeElement : null;
    const b = boite.current;
    const premier = b === null ? null : choisir.current(b);
    (premier ?? b)?.focus();
    return () => {
      // What opened the box may be gone (a deleted row); focus is then left alone.
      if (precedent?.isConnected === true) precedent.focus();
    };
  }, []);

  const surTouche = (e: KeyboardEvent) => {
    if (e.key === 'Escape') {
      e.stopPropagation();
      dernierFermer.current();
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

  return { boite, surTouche };
}

export function BoiteModale(p: {
  libelle: string;
  testId?: string | undefined;
  classe: string;
  onFermer: () => void;
  premierControle: (boite: HTMLElement) => HTMLElement | null;
  children: ComponentChildren;
}) {
  const { boite, surTouche } = useBoiteModale(p.onFermer, p.premierControle);
  return (
    <div
      ref={boite}
      class={p.classe}
      role="dialog"
      aria-modal="true"
      aria-label={p.libelle}
      data-testid={p.testId}
      tabIndex={-1}
      onKeyDown={surTouche}
    >
      {p.children}
    </div>
  );
}
