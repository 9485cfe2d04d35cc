/** Page-level helpers of the module screen: phone layout, desktop width and the scrolling element. */
import { useEffect, useState } from 'preact/hooks';
import { estDispositionTelephone } from '../shell/disposition';

/** The phone layout test, evaluated again on resize and orientation change. */
export function useTelephone(): boolean {
  const [telephone, setTelephone] = useState(() => estDispositionTelephone());
  useEffect(() => {
    const evaluer = () => {
      setTelephone(estDispositionTelephone());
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

/** Narrowest viewport, in CSS pixels, of the desktop range; below it (and above a phone) is the tablet's. */
export const LARGEUR_BUREAU_MIN = 1024;

const largeurBureau = (): boolean => (window.innerWidth || LARGEUR_BUREAU_MIN) >= LARGEUR_BUREAU_MIN;

/** Whether the viewport is desktop-wide, evaluated again on resize. */
export function useLargeurBureau(): boolean {
  const [bureau, setBureau] = useState(largeurBureau);
  useEffect(() => {
    const evaluer = () => {
      setBureau(largeurBureau());
    };
    window.addEventListener('resize', evaluer);
    return () => {
      window.removeEventListener('resize', evaluer);
    };
  }, []);
  return bureau;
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
