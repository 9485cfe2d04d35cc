/**
 * A modal dialog of the frame: labelled, the first control focused when it
 * opens, Tab kept inside, focus given back when it closes. Escape asks to
 * close, like the frame's Back.
 */
import type { ComponentChildren } from 'preact';
import { useEffect, useRef } from 'preact/hooks';
import '../../assets/sauvegarde.css';

const FOCALISABLES =
  'button:not([disabled]), [href], input:not([disabled]), select:not([disabled]), textarea:not([disabled]), [tabindex]:not([tabindex="-1"])';

interface Proprietes {
  libelle: string;
  testId?: string;
  classe?: string;
  onFermer: () => void;
  children: ComponentChildren;
}

export function Modale({ libelle, testId, classe = '', onFermer, children }: Proprietes) {
  const boite = useRef<HTMLDivElement>(null);
  const fermer = useRef(onFermer);
  fermer.current = onFermer;

  useEffect(() => {
    const precedent = document.activeElement instanceof HTMLElement ? document.activeElement : null;
    const premier =
      boite.current?.querySelector<HTMLElement>('[data-focus-initial]') ??
      boite.current?.querySelector<HTMLElement>('input, button');
    (premier ?? boite.current)?.focus();
    return () => {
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
    <div class="kestor-voile">
      <div
        ref={boite}
        class={`kestor-dialogue ${classe}`}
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
