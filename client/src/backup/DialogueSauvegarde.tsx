/**
 * The backup dialog, in export or restore mode. The passphrase lives in this
 * component's state only: it goes when the dialog closes.
 */
import { useState } from 'preact/hooks';
import { texteErreur } from '../host/bridge';
import type { Contexte } from '../records/contexte';
import type { ProfilOrganisation } from '../records/profil';
import { Modale } from './Modale';
import { LigneProgression, useProgression } from './Progression';
import {
  ECHEC_SAUVEGARDE,
  ERREUR_RESTAURATION,
  erreurPhrase,
  exporterSauvegarde,
  restaurerSauvegarde,
  type ResultatRestaurationSauvegarde,
} from './sauvegarde';

/**
 * The outcome to show in the caller's message line; `echec` when the file
 * could not be saved (shown as an error, never as a confirmation).
 */
export type FinSauvegarde = (message: string, echec: boolean) => void;

/** What opened the dialog; `onTermine` receives the outcome. */
export type DemandeSauvegarde =
  | { mode: 'export'; onTermine: FinSauvegarde }
  | { mode: 'restauration'; fichier: Uint8Array; onTermine: FinSauvegarde };

interface Proprietes {
  demande: DemandeSauvegarde;
  ctx: Contexte;
  profil: ProfilOrganisation;
  utilisateur: string;
  onFermer: () => void;
  /** The restore succeeded: the frame takes the profile and recounts. */
  onRestaure: (resultat: ResultatRestaurationSauvegarde) => void;
}

export function DialogueSauvegarde({ demande, ctx, profil, utilisateur, onFermer, onRestaure }: Proprietes) {
  const [phrase, setPhrase] = useState('');
  const [erreur, setErreur] = useState<string | null>(null);
  const [enCours, setEnCours] = useState(false);
  const progression = useProgression();
  const exporter = demande.mode === 'export';

  const soumettre = async (e: Event) => {
    e.preventDefault();
    if (enCours) return;
    const refus = erreurPhrase(phrase);
    if (refus !== null) {
      setErreur(refus);
      return;
    }
    setEnCours(true);
    setErreur(null);
    progression.commencer();
    try {
      if (demande.mode === 'export') {
        try {
          const resultat = await exporterSauvegarde(ctx, profil, phrase, progression.suivre);
          onFermer();
          demande.onTermine(resultat.message, !resultat.ok);
        } catch (erreurExport) {
          const texte = texteErreur(erreurExport);
          setErreur(texte === '' ? ECHEC_SAUVEGARDE : texte);
        }
      } else {
        try {
          const resultat = await restaurerSauvegarde(ctx, demande.fichier, phrase, utilisateur, progression.suivre);
          onRestaure(resultat);
          onFermer();
          demande.onTermine(resultat.message, false);
        } catch {
          // Wrong passphrase, altered or foreign file, failed write: one message, nothing changed.
          setErreur(ERREUR_RESTAURATION);
        }
      }
    } finally {
      progression.arreter();
      setEnCours(false);
    }
  };

  return (
    <Modale libelle="Sauvegarde chiffrée AES-256-GCM" classe="kestor-dialogue-sauvegarde" onFermer={onFermer}>
      <form data-testid="modal-sauvegarde" onSubmit={(e) => void soumettre(e)}>
        <h2>{exporter ? 'Exporter une sauvegarde chiffrée' : 'Restaurer une sauvegarde chiffrée'}</h2>
        <p class="kestor-texte-doux">
          Chiffrement local AES-256-GCM (PBKDF2 600 000 itérations). Conservez soigneusement cette phrase secrète.
        </p>
        <div class="kestor-field kestor-champ-phrase">
          <label for="phrase-sauvegarde">Phrase secrète *</label>
          <input
            id="phrase-sauvegarde"
            type="password"
            data-testid="input-phrase-sauvegarde"
            placeholder="6 caractères minimum"
            autocomplete="off"
            value={phrase}
            aria-invalid={erreur !== null}
            aria-describedby={erreur === null ? undefined : 'erreur-sauvegarde'}
            onInput={(e) => {
              setPhrase(e.currentTarget.value);
              setErreur(null);
            }}
          />
          {erreur !== null && (
            <p id="erreur-sauvegarde" class="kestor-erreur-champ" role="alert" data-testid="erreur-sauvegarde">
              {erreur}
            </p>
          )}
        </div>
        {progression.affichee !== null && (
          <LigneProgression progression={progression.affichee} testId="progression-sauvegarde" />
        )}
        <div class="kestor-dialogue-actions">
          <button type="button" class="kestor-bouton" data-testid="annuler-sauvegarde" disabled={enCours} onClick={onFermer}>
            Annuler
          </button>
          <button
            type="submit"
            class="kestor-bouton kestor-bouton-primaire"
            data-testid="confirmer-sauvegarde"
            disabled={enCours}
            aria-busy={enCours}
          >
            {exporter ? 'Chiffrer et enregistrer' : 'Déchiffrer et restaurer'}
          </button>
        </div>
      </form>
    </Modale>
  );
}
