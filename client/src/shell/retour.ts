/**
 * Back requests. Anything may ask for Back by dispatching `kestor-back` on
 * the window (the frame's own Back buttons, a platform back key on a mobile
 * host); the frame answers with the first step that applies, from the most
 * transient thing on screen to the history.
 */

export const EVENEMENT_RETOUR = 'kestor-back';
/** Cancelable; the module screen cancels it when it closed one of its own sub-views. */
export const EVENEMENT_RETOUR_MODULE = 'kestor-back-module';
/** Sent while a date field's calendar pop-over is open; the field closes it. */
export const EVENEMENT_RETOUR_CALENDRIER = 'kestor-back-cal';

declare global {
  interface Window {
    /**
     * False when a Back request is sent; the frame sets it to true when it
     * did something, so a host that sent a platform Back can tell whether
     * the page used it (else it may leave the application).
     */
    __kestorBackHandled?: boolean;
  }
}

/** What the frame's own Back buttons do. */
export function demanderRetour(fenetre: Window = window): void {
  fenetre.__kestorBackHandled = false;
  fenetre.dispatchEvent(new Event(EVENEMENT_RETOUR));
}

export interface SituationRetour {
  navigationEnAttente: boolean;
  dialogueSauvegardeOuvert: boolean;
  conflitsEnAttente: boolean;
  menuOuvert: boolean;
  /** The history step would change the screen. */
  historiqueUtile: boolean;
}

export interface ReponsesRetour {
  annulerAttente: () => void;
  fermerSauvegarde: () => void;
  viderConflits: () => void;
  fermerMenus: () => void;
  depiler: () => void;
}

export type EtapeRetour = 'calendrier' | 'attente' | 'sauvegarde' | 'conflits' | 'menus' | 'module' | 'historique';

/** Runs the first step of Back that applies; returns it, or null when nothing applied. */
export function repondreRetour(
  fenetre: Window,
  situation: SituationRetour,
  reponses: ReponsesRetour,
): EtapeRetour | null {
  if (fenetre.document.querySelector('.kestor-cal-popover') !== null) {
    fenetre.dispatchEvent(new Event(EVENEMENT_RETOUR_CALENDRIER));
    return 'calendrier';
  }
  if (situation.navigationEnAttente) {
    reponses.annulerAttente();
    return 'attente';
  }
  if (situation.dialogueSauvegardeOuvert) {
    reponses.fermerSauvegarde();
    return 'sauvegarde';
  }
  if (situation.conflitsEnAttente) {
    reponses.viderConflits();
    return 'conflits';
  }
  if (situation.menuOuvert) {
    reponses.fermerMenus();
    return 'menus';
  }
  const module = new Event(EVENEMENT_RETOUR_MODULE, { cancelable: true });
  if (!fenetre.dispatchEvent(module)) return 'module';
  if (!situation.historiqueUtile) return null;
  reponses.depiler();
  return 'historique';
}
