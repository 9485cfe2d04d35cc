/** Loads the A4 preview on first use: it is not needed at start-up. */
import type { ComponentType } from 'preact';
import { useEffect, useState } from 'preact/hooks';
import { texteErreur } from '../host/bridge';
import type { ProprietesApercuModule } from './ApercuModule';

let charge: ComponentType<ProprietesApercuModule> | null = null;

export function ApercuDiffere({ onErreur, ...p }: ProprietesApercuModule & { onErreur: (message: string) => void }) {
  const [Apercu, setApercu] = useState(() => charge);
  useEffect(() => {
    if (Apercu !== null) return;
    let actif = true;
    import('./ApercuModule')
      .then((m) => {
        charge = m.ApercuModule;
        if (actif) setApercu(() => m.ApercuModule);
      })
      .catch((e: unknown) => {
        if (actif) onErreur(`Aperçu impossible : ${texteErreur(e)}`);
      });
    return () => {
      actif = false;
    };
  }, []);
  if (Apercu === null) return null;
  return <Apercu {...p} />;
}
