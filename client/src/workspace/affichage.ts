/** Page-level helpers of the module screen: phone layout and the scrolling element. */
import { useEffect, useState } from 'preact/hooks';

/**
 * Phone layout: a narrow viewport, or a coarse pointer on a low viewport no
 * wider than 920 px (a phone held in landscape). Missing sizes count as
 * 1024 × 800.
 */
export function estTelephone(fenetre: Window = window): boolean {
  const largeur = fenetre.innerWidth || 1024;
  const hauteur = fenetre.innerHeight || 800;
  if (largeur <= 639) return true;
  const grossier = typeof fenetre.matchMedia === 'function' && fenetre.matchMedia('(pointer: coarse)').matches;
  return grossier && hauteur <= 500 && largeur <= 920;
}

/** The phone layout test, evaluated again on resize and orientation change. */
export function useTelephone(): boolean {
  const [telephone, setTelephone] = useState(() => estTelephone());
  useEffect(() => {
    const evaluer = () => {
      setTelephone(estTelephone());
    };
    window.addEventListener('resize', evaluer);
    window.addEventListener('orientationchange', evaluer);
    return () => {
      window.removeEventListener('resize', evaluer);
      window.removeEventListener('orientationchange', evaluer);
    };
  }, []);
  return telephone;
}

/**
 * The element that scrolls the screen: the nearest ancestor that scrolls on
 * its own, else the document. The frame decides which it is.
 */
export function elementDefilant(depart: Element | null): Element {
  for (let e = depart?.parentElement ?? null; e !== null; e = e.parentElement) {
    const { overflowY } = getComputedStyle(e);
    if (overflowY === 'auto' || overflowY === 'scroll') return e;
  }
  return document.scrollingElement ?? document.documentElement;
}
