/**
 * Keyboard focus after a view changes. When the control that was used
 * disappears with the old view, the browser drops focus on the page's body:
 * a keyboard or screen-reader user would start again from the top of the
 * page. These helpers put focus on the new view instead.
 */

/**
 * Focuses an element that may not take focus by itself (a heading, a
 * landmark) without adding it to the Tab order. `defiler` false keeps the
 * scroll position (a list restored where the user left it).
 */
export function focaliser(element: HTMLElement | null | undefined, defiler = true): boolean {
  if (element === null || element === undefined || !element.isConnected) return false;
  if (element.tabIndex < 0 && !element.hasAttribute('tabindex')) element.setAttribute('tabindex', '-1');
  element.focus({ preventScroll: !defiler });
  return document.activeElement === element;
}

/** The view's heading: its first `h1`, else its first `h2`. */
export function titreDe(conteneur: ParentNode | null | undefined): HTMLElement | null {
  if (conteneur === null || conteneur === undefined) return null;
  return conteneur.querySelector<HTMLElement>('h1') ?? conteneur.querySelector<HTMLElement>('h2');
}

const CHAMPS = 'input, select, textarea';

/** Whether the element is shown (not in a closed or hidden part of the page). */
function affiche(e: HTMLElement): boolean {
  return e.getClientRects().length > 0;
}

/** The first control of a form that takes input: shown, enabled, not read-only, not a file picker. */
export function premierChamp(conteneur: ParentNode | null | undefined): HTMLElement | null {
  if (conteneur === null || conteneur === undefined) return null;
  for (const e of conteneur.querySelectorAll<HTMLInputElement | HTMLSelectElement | HTMLTextAreaElement>(CHAMPS)) {
    if (e.disabled || ('readOnly' in e && e.readOnly)) continue;
    if (e instanceof HTMLInputElement && ['hidden', 'file'].includes(e.type)) continue;
    if (affiche(e)) return e;
  }
  return null;
}

/** The first control marked invalid, in the order of the page. */
export function premierChampInvalide(conteneur: ParentNode | null | undefined): HTMLElement | null {
  if (conteneur === null || conteneur === undefined) return null;
  for (const e of conteneur.querySelectorAll<HTMLElement>('[aria-invalid="true"]')) {
    if (affiche(e)) return e;
  }
  return null;
}
