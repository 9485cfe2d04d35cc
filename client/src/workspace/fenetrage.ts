/**
 * Windowed rendering of long tables: only the rows near the visible part of
 * the page are in the DOM, between two spacers that keep the table's full
 * height, so a list of 20 000 records scrolls and filters without freezing.
 * Rows have a fixed height for this reason.
 */
import type { RefObject } from 'preact';
import { useLayoutEffect, useState } from 'preact/hooks';

/** Below this many rows every row is rendered. */
export const SEUIL_FENETRAGE = 150;
/** Rows kept beyond each edge of the visible part: Tab and the arrow keys reach them without a gap. */
const MARGE_LIGNES = 12;

export interface Fenetre {
  debut: number;
  fin: number;
}

export function calculerFenetre(
  total: number,
  hauteurLigne: number,
  hautCorps: number,
  hautVisible: number,
  basVisible: number,
): Fenetre {
  if (total <= SEUIL_FENETRAGE) return { debut: 0, fin: total };
  const premier = Math.floor((hautVisible - hautCorps) / hauteurLigne);
  const dernier = Math.ceil((basVisible - hautCorps) / hauteurLigne);
  const debut = Math.min(total, Math.max(0, premier - MARGE_LIGNES));
  const fin = Math.max(debut, Math.min(total, Math.max(0, dernier + MARGE_LIGNES)));
  return { debut, fin };
}

/** The rows to render for a table body whose rows are `hauteurLigne` pixels high. */
export function useFenetre(total: number, hauteurLigne: number, corps: RefObject<HTMLElement | null>): Fenetre {
  const [fenetre, setFenetre] = useState<Fenetre>(() => calculerFenetre(total, hauteurLigne, 0, 0, 800));

  useLayoutEffect(() => {
    let image = 0;
    const mesurer = () => {
      image = 0;
      const e = corps.current;
      if (e === null) return;
      const haut = e.getBoundingClientRect().top;
      const suivante = calculerFenetre(total, hauteurLigne, haut, 0, window.innerHeight);
      setFenetre((f) => (f.debut === suivante.debut && f.fin === suivante.fin ? f : suivante));
    };
    const planifier = () => {
      if (image === 0) image = requestAnimationFrame(mesurer);
    };
    mesurer();
    // Capture: a scroll of any ancestor (the frame's main area or the page) moves the rows.
    window.addEventListener('scroll', planifier, { capture: true, passive: true });
    window.addEventListener('resize', planifier);
    return () => {
      if (image !== 0) cancelAnimationFrame(image);
      window.removeEventListener('scroll', planifier, { capture: true });
      window.removeEventListener('resize', planifier);
    };
  }, [total, hauteurLigne, corps]);

  // Until the effect has measured, a window kept from a longer list is cut to this one.
  if (total <= SEUIL_FENETRAGE) return { debut: 0, fin: total };
  const debut = Math.min(fenetre.debut, total);
  return { debut, fin: Math.max(debut, Math.min(fenetre.fin, total)) };
}
