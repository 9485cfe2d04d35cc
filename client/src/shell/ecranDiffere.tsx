/**
 * A screen loaded on first use, for screens not needed at start-up. Once
 * loaded it stays loaded: coming back to the screen shows it at once.
 */
import type { ComponentChildren, ComponentType } from 'preact';
import { useEffect, useState } from 'preact/hooks';
import { texteErreur } from '../host/bridge';

/**
 * `charger` imports the screen's module; `echec` draws the failure to load
 * it from the error's text, in the place of the screen.
 */
export function ecranDiffere<P extends object>(
  charger: () => Promise<ComponentType<P>>,
  echec: (texte: string) => ComponentChildren,
): ComponentType<P> {
  let charge: ComponentType<P> | null = null;
  return function EcranDiffere(p: P) {
    const [Ecran, setEcran] = useState(() => charge);
    const [erreur, setErreur] = useState<string | null>(null);
    useEffect(() => {
      if (Ecran !== null) return undefined;
      let actif = true;
      charger()
        .then((e) => {
          charge = e;
          if (actif) setEcran(() => e);
        })
        .catch((e: unknown) => {
          if (actif) setErreur(texteErreur(e));
        });
      return () => {
        actif = false;
      };
    }, []);
    if (erreur !== null) return <>{echec(erreur)}</>;
    if (Ecran === null) return null;
    return <Ecran {...p} />;
  };
}
