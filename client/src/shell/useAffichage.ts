/**
 * The display side of the frame: theme and form layout settings
 * following the current account, the phone-layout class, the header title
 * fitting and the keyboard-open class.
 */
import type { RefObject } from 'preact';
import { useEffect, useLayoutEffect, useRef, useState } from 'preact/hooks';
import { ajusterTitre, effacerAjustement } from './ajustementTitre';
import { surveillerClavier } from './clavier';
import {
  ecrireEtAppliquerReglages,
  lireReglagesFormulaire,
  majClasseTelephone,
  type ReglagesFormulaire,
} from './disposition';
import { appliquerTheme, basculerTheme, lireTheme, type Theme } from './theme';

/** Header title on phones. */
const TITRE_TELEPHONE = { minPx: 10, maxPx: 16.5 } as const;

export interface EntreesAffichage {
  compteId: string | null;
  /** Any change of these re-runs the device-class check. */
  declencheurs: readonly unknown[];
  refTitre: RefObject<HTMLElement | null>;
}

export interface Affichage {
  theme: Theme;
  basculer: () => void;
  reglages: ReglagesFormulaire;
  changerReglages: (reglages: ReglagesFormulaire) => void;
}

export function useAffichage({ compteId, declencheurs, refTitre }: EntreesAffichage): Affichage {
  // The class is set before the first paint so that the stylesheet's phone
  // rules apply from the start.
  const telephone = useRef<boolean | null>(null);
  telephone.current ??= majClasseTelephone();
  const compte = useRef(compteId);
  compte.current = compteId;

  const [theme, setTheme] = useState<Theme>(() => lireTheme(null));
  const [reglages, setReglages] = useState<ReglagesFormulaire>(() => lireReglagesFormulaire(null, telephone.current ?? false));

  // At start without an account, then on every change of account: read the
  // account's values first, then apply them and write them back.
  useLayoutEffect(() => {
    const t = lireTheme(compteId);
    const r = lireReglagesFormulaire(compteId, telephone.current ?? false);
    appliquerTheme(t, compteId);
    setTheme(t);
    setReglages(ecrireEtAppliquerReglages(r, compteId, telephone.current ?? false));
  }, [compteId]);

  useEffect(() => {
    let image = 0;
    const evaluer = () => {
      cancelAnimationFrame(image);
      image = requestAnimationFrame(() => {
        const estTelephone = majClasseTelephone();
        if (estTelephone !== telephone.current) {
          telephone.current = estTelephone;
          const r = lireReglagesFormulaire(compte.current, estTelephone);
          setReglages(ecrireEtAppliquerReglages(r, compte.current, estTelephone));
        }
        const titre = refTitre.current;
        if (titre !== null) {
          if (estTelephone) ajusterTitre(titre, TITRE_TELEPHONE);
          else effacerAjustement(titre);
        }
      });
    };
    evaluer();
    window.addEventListener('resize', evaluer);
    window.addEventListener('orientationchange', evaluer);
    return () => {
      cancelAnimationFrame(image);
      window.removeEventListener('resize', evaluer);
      window.removeEventListener('orientationchange', evaluer);
    };
  }, declencheurs);

  useEffect(() => surveillerClavier(), []);

  return {
    theme,
    basculer: () => {
      const t = basculerTheme(theme);
      appliquerTheme(t, compte.current);
      setTheme(t);
    },
    reglages,
    changerReglages: (r) => {
      setReglages(ecrireEtAppliquerReglages(r, compte.current, telephone.current ?? false));
    },
  };
}
