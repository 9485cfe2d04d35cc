/**
 * Phone on-screen keyboard detection. While the keyboard is open the bottom
 * bar would sit on top of it, so the root class `kestor-kb-open` hides it.
 */

export const CLASSE_CLAVIER = 'kestor-kb-open';

/** From this width the layout has no bottom bar: nothing to hide. */
const LARGEUR_SANS_BARRE_BAS = 640;
/** A visual viewport lower than this share of the window means a keyboard took the rest. */
const PART_VIEWPORT_CLAVIER = 0.78;
/** Focus leaving one field for another must not flash the bottom bar. */
const DELAI_SORTIE_FOCUS_MS = 40;

const TYPES_SANS_CLAVIER = new Set(['checkbox', 'range', 'file']);

/** Whether focusing this element opens a text keyboard. */
export function ouvreClavier(element: Element | null): boolean {
  if (element instanceof HTMLInputElement) return !TYPES_SANS_CLAVIER.has(element.type);
  return element instanceof HTMLTextAreaElement || element instanceof HTMLSelectElement;
}

export function evaluerClavier(fenetre: Window, focus: Element | null): boolean {
  if (fenetre.innerWidth >= LARGEUR_SANS_BARRE_BAS) return false;
  const hauteurVisible = fenetre.visualViewport?.height;
  if (hauteurVisible !== undefined && hauteurVisible < PART_VIEWPORT_CLAVIER * fenetre.innerHeight) return true;
  return ouvreClavier(focus);
}

/** Starts watching; returns the function that stops and removes the class. */
export function surveillerClavier(fenetre: Window = window): () => void {
  const racine = fenetre.document.documentElement;
  let attente: ReturnType<typeof setTimeout> | undefined;
  const maj = (focus: Element | null) => {
    racine.classList.toggle(CLASSE_CLAVIER, evaluerClavier(fenetre, focus));
  };
  const annulerAttente = () => {
    if (attente !== undefined) clearTimeout(attente);
    attente = undefined;
  };
  const surRedimension = () => {
    annulerAttente();
    maj(fenetre.document.activeElement);
  };
  const surFocusEntrant = (e: FocusEvent) => {
    annulerAttente();
    maj(e.target instanceof Element ? e.target : fenetre.document.activeElement);
  };
  const surFocusSortant = () => {
    annulerAttente();
    attente = setTimeout(() => {
      attente = undefined;
      maj(fenetre.document.activeElement);
    }, DELAI_SORTIE_FOCUS_MS);
  };
  const viewport = fenetre.visualViewport;
  viewport?.addEventListener('resize', surRedimension);
  fenetre.addEventListener('resize', surRedimension);
  fenetre.document.addEventListener('focusin', surFocusEntrant);
  fenetre.document.addEventListener('focusout', surFocusSortant);
  return () => {
    annulerAttente();
    viewport?.removeEventListener('resize', surRedimension);
    fenetre.removeEventListener('resize', surRedimension);
    fenetre.document.removeEventListener('focusin', surFocusEntrant);
    fenetre.document.removeEventListener('focusout', surFocusSortant);
    racine.classList.remove(CLASSE_CLAVIER);
  };
}
