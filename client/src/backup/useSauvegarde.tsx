/**
 * The backup dialog's state, held by the frame (Back closes the dialog):
 * closed, or open for an export or for the restore of a chosen file.
 */
import { useState } from 'preact/hooks';
import type { Contexte } from '../records/contexte';
import type { ProfilOrganisation } from '../records/profil';
import { DialogueSauvegarde, type DemandeSauvegarde, type FinSauvegarde } from './DialogueSauvegarde';
import type { ResultatRestaurationSauvegarde } from './sauvegarde';

export interface EtatSauvegarde {
  demande: DemandeSauvegarde | null;
  /** Renewed by every opening. */
  ouverture: number;
  ouvrirExport: (onTermine: FinSauvegarde) => void;
  ouvrirRestauration: (fichier: Uint8Array, onTermine: FinSauvegarde) => void;
  fermer: () => void;
}

export function useSauvegarde(): EtatSauvegarde {
  const [demande, setDemande] = useState<DemandeSauvegarde | null>(null);
  const [ouverture, setOuverture] = useState(0);
  return {
    demande,
    ouverture,
    ouvrirExport: (onTermine) => {
      setOuverture((n) => n + 1);
      setDemande({ mode: 'export', onTermine });
    },
    ouvrirRestauration: (fichier, onTermine) => {
      setOuverture((n) => n + 1);
      setDemande({ mode: 'restauration', fichier, onTermine });
    },
    fermer: () => {
      setDemande(null);
    },
  };
}

interface ProprietesZone {
  etat: EtatSauvegarde;
  ctx: Contexte;
  profil: ProfilOrganisation;
  utilisateur: string;
  onRestaure: (resultat: ResultatRestaurationSauvegarde) => void;
}

/** The dialog when open; a new dialog (empty passphrase) for each opening. */
export function ZoneSauvegarde({ etat, ctx, profil, utilisateur, onRestaure }: ProprietesZone) {
  if (etat.demande === null) return null;
  return (
    <DialogueSauvegarde
      key={etat.ouverture}
      demande={etat.demande}
      ctx={ctx}
      profil={profil}
      utilisateur={utilisateur}
      onFermer={etat.fermer}
      onRestaure={onRestaure}
    />
  );
}
