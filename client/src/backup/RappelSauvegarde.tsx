/**
 * The home screen's reminder to make a backup: shown once records exist and
 * this device made none, or none for 7 days. Its button leads to the backup.
 */
import '../../assets/sauvegarde.css';
import { Icone } from '../shell/Icone';
import { lireDerniereSauvegarde, rappelSauvegarde, texteRappel } from './sauvegardeSuivi';

interface Proprietes {
  totalFiches: number;
  maintenant: () => number;
  onOuvrir: () => void;
}

export function RappelSauvegarde({ totalFiches, maintenant, onOuvrir }: Proprietes) {
  const rappel = rappelSauvegarde(lireDerniereSauvegarde(), maintenant(), totalFiches);
  if (rappel === null) return null;
  return (
    <div class="kestor-message kestor-rappel-sauvegarde" role="status" data-testid="rappel-sauvegarde">
      <p>
        <strong>{texteRappel(rappel)}</strong> Une panne ou un vol de l'ordinateur emporterait toutes vos fiches.
      </p>
      <button type="button" class="kestor-bouton kestor-bouton-primaire" data-testid="btn-rappel-sauvegarde" onClick={onOuvrir}>
        <Icone nom="archive" taille={18} />
        <span>Faire une sauvegarde</span>
      </button>
    </div>
  );
}
