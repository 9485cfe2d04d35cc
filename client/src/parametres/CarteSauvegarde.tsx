/**
 * Backup card, first on the screen: when this device last made a backup,
 * where to keep the file, and the two entry points of the backup dialog.
 */
import { CONSEIL_COPIE, texteDerniereSauvegarde } from '../backup/sauvegardeSuivi';

interface Proprietes {
  /** This device's last successful backup (ISO instant), or null. */
  derniere: string | null;
  onExporter: () => void;
  onRestaurer: (fichier: File) => void;
}

export function CarteSauvegarde(p: Proprietes) {
  return (
    <section id="param-sauvegarde" class="kestor-carte kestor-param-carte" data-testid="carte-sauvegarde">
      <h2>Sauvegarde</h2>
      <p class="kestor-param-derniere-sauvegarde" data-testid="derniere-sauvegarde">
        {texteDerniereSauvegarde(p.derniere)}
      </p>
      <p class="kestor-texte-doux">
        Un fichier chiffré (AES-256-GCM) de toutes vos fiches et du profil de l'entreprise, lisible seulement avec la
        phrase secrète choisie à l'export.
      </p>
      <p class="kestor-param-conseil" data-testid="conseil-sauvegarde">
        {CONSEIL_COPIE}
      </p>
      <div class="kestor-param-actions">
        <button type="button" class="kestor-bouton kestor-bouton-primaire" data-testid="btn-exporter-sauvegarde" onClick={p.onExporter}>
          Exporter sauvegarde AES-256-GCM
        </button>
        <label class="kestor-bouton kestor-param-fichier" data-testid="label-restaurer-sauvegarde">
          Restaurer sauvegarde
          <input
            type="file"
            accept="application/json,.json"
            data-testid="input-restaurer-sauvegarde"
            onChange={(e) => {
              const champ = e.currentTarget;
              const fichier = champ.files?.[0];
              // Emptied at once, so the same file can be chosen again.
              champ.value = '';
              if (fichier !== undefined) p.onRestaurer(fichier);
            }}
          />
        </label>
      </div>
    </section>
  );
}
