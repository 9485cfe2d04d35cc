/**
 * The backup dialog, in export or restore mode. The passphrase lives in this
 * component's state only: it goes when the dialog closes.
 *
 * Export: the phrase typed twice, then the outcome (the saved path or the
 * failure) in the dialog itself. Restore: the phrase, then what the restore
 * will do, written only once confirmed, then the outcome.
 */
import { useEffect, useRef, useState } from 'preact/hooks';
import { texteErreur } from '../host/bridge';
import type { Contexte } from '../records/contexte';
import type { ProfilOrganisation } from '../records/profil';
import { focaliser } from '../shell/focus';
import { ApercuRestauration } from './ApercuRestauration';
import { Modale } from './Modale';
import { LigneProgression, useProgression } from './Progression';
import {
  apercuRestauration,
  appliquerSauvegarde,
  ECHEC_SAUVEGARDE,
  echecEcritureRestauration,
  ERREUR_RESTAURATION,
  erreurPhrase,
  exporterSauvegarde,
  lireSauvegarde,
  type LigneApercuRestauration,
  type ResultatRestaurationSauvegarde,
  type SauvegardeLue,
} from './sauvegarde';
import { CONSEIL_COPIE } from './sauvegardeSuivi';

/**
 * The outcome, also for the caller's message line; `echec` when the file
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

type Etape =
  | { nom: 'saisie' }
  | { nom: 'confirmation'; lue: SauvegardeLue; lignes: LigneApercuRestauration[] }
  | { nom: 'termine'; message: string };

export function DialogueSauvegarde({ demande, ctx, profil, utilisateur, onFermer, onRestaure }: Proprietes) {
  const [phrase, setPhrase] = useState('');
  const [confirmation, setConfirmation] = useState('');
  const [erreur, setErreur] = useState<string | null>(null);
  const [enCours, setEnCours] = useState(false);
  const [etape, setEtape] = useState<Etape>({ nom: 'saisie' });
  const progression = useProgression();
  const exporter = demande.mode === 'export';
  const refResume = useRef<HTMLParagraphElement>(null);
  const refFermer = useRef<HTMLButtonElement>(null);

  // The control that moved the dialog on is gone with its step: focus goes
  // to what the new step says first (the restore's summary, the outcome's button).
  useEffect(() => {
    if (etape.nom === 'confirmation') focaliser(refResume.current);
    if (etape.nom === 'termine') focaliser(refFermer.current);
  }, [etape.nom]);

  const travailler = async (travail: () => Promise<void>) => {
    setEnCours(true);
    setErreur(null);
    progression.commencer();
    try {
      await travail();
    } finally {
      progression.arreter();
      setEnCours(false);
    }
  };

  const exporterFichier = () =>
    travailler(async () => {
      try {
        const resultat = await exporterSauvegarde(ctx, profil, phrase, progression.suivre);
        demande.onTermine(resultat.message, !resultat.ok);
        // A failed save keeps the phrases typed: the next press tries again.
        if (resultat.ok) setEtape({ nom: 'termine', message: resultat.message });
        else setErreur(resultat.message);
      } catch (erreurExport) {
        const texte = texteErreur(erreurExport);
        setErreur(texte === '' ? ECHEC_SAUVEGARDE : texte);
      }
    });

  const dechiffrer = (fichier: Uint8Array) =>
    travailler(async () => {
      try {
        const lue = await lireSauvegarde(fichier, phrase, progression.suivre);
        const lignes = await apercuRestauration(ctx, lue);
        // Decrypted: the phrase is no longer needed.
        setPhrase('');
        setEtape({ nom: 'confirmation', lue, lignes });
      } catch {
        // Wrong passphrase, altered or foreign file: one message, nothing changed.
        setErreur(ERREUR_RESTAURATION);
      }
    });

  const restaurer = (lue: SauvegardeLue) =>
    travailler(async () => {
      let resultat: ResultatRestaurationSauvegarde;
      try {
        resultat = await appliquerSauvegarde(ctx, lue, utilisateur, progression.suivre);
      } catch (e) {
        // One transaction: the database is as it was.
        setErreur(echecEcritureRestauration(texteErreur(e)));
        return;
      }
      onRestaure(resultat);
      demande.onTermine(resultat.message, false);
      setEtape({ nom: 'termine', message: resultat.message });
    });

  const soumettre = (e: Event) => {
    e.preventDefault();
    if (enCours) return;
    if (etape.nom === 'confirmation') {
      void restaurer(etape.lue);
      return;
    }
    if (etape.nom !== 'saisie') return;
    const refus = erreurPhrase(phrase, exporter ? confirmation : undefined);
    if (refus !== null) {
      setErreur(refus);
      return;
    }
    if (demande.mode === 'export') void exporterFichier();
    else void dechiffrer(demande.fichier);
  };

  const champ = (id: string, libelle: string, testId: string, valeur: string, changer: (v: string) => void) => (
    <div class="kestor-field kestor-champ-phrase">
      <label for={id}>{libelle}</label>
      <input
        id={id}
        type="password"
        data-testid={testId}
        placeholder="6 caractères minimum"
        autocomplete="off"
        value={valeur}
        aria-invalid={erreur !== null}
        aria-describedby={erreur === null ? undefined : 'erreur-sauvegarde'}
        onInput={(e) => {
          changer(e.currentTarget.value);
          setErreur(null);
        }}
      />
    </div>
  );

  return (
    <Modale libelle="Sauvegarde chiffrée AES-256-GCM" classe="kestor-dialogue-sauvegarde" onFermer={onFermer}>
      <form data-testid="modal-sauvegarde" onSubmit={soumettre}>
        <h2>{exporter ? 'Exporter une sauvegarde chiffrée' : 'Restaurer une sauvegarde chiffrée'}</h2>
        {etape.nom === 'saisie' && (
          <>
            <p class="kestor-texte-doux">
              Chiffrement local AES-256-GCM (PBKDF2 600 000 itérations). Conservez soigneusement cette phrase secrète.
            </p>
            {champ('phrase-sauvegarde', 'Phrase secrète *', 'input-phrase-sauvegarde', phrase, setPhrase)}
            {exporter &&
              champ(
                'phrase-sauvegarde-confirmation',
                'Répéter la phrase secrète *',
                'input-phrase-sauvegarde-confirmation',
                confirmation,
                setConfirmation,
              )}
          </>
        )}
        {etape.nom === 'confirmation' && <ApercuRestauration lue={etape.lue} lignes={etape.lignes} refResume={refResume} />}
        {etape.nom === 'termine' && (
          <div class="kestor-message kestor-resultat-sauvegarde" role="status" data-testid="resultat-sauvegarde">
            <p>{etape.message}</p>
            {exporter && <p data-testid="conseil-resultat-sauvegarde">{CONSEIL_COPIE}</p>}
          </div>
        )}
        {erreur !== null && (
          <p id="erreur-sauvegarde" class="kestor-erreur-champ" role="alert" data-testid="erreur-sauvegarde">
            {erreur}
          </p>
        )}
        {progression.affichee !== null && (
          <LigneProgression progression={progression.affichee} testId="progression-sauvegarde" />
        )}
        <div class="kestor-dialogue-actions">
          {etape.nom === 'termine' ? (
            <button ref={refFermer} type="button" class="kestor-bouton kestor-bouton-primaire" data-testid="fermer-sauvegarde" onClick={onFermer}>
              Fermer
            </button>
          ) : (
            <>
              <button type="button" class="kestor-bouton" data-testid="annuler-sauvegarde" disabled={enCours} onClick={onFermer}>
                Annuler
              </button>
              {etape.nom === 'confirmation' ? (
                <button
                  type="submit"
                  class="kestor-bouton kestor-bouton-danger"
                  data-testid="confirmer-restauration"
                  disabled={enCours}
                  aria-busy={enCours}
                >
                  Restaurer
                </button>
              ) : (
                <button
                  type="submit"
                  class="kestor-bouton kestor-bouton-primaire"
                  data-testid="confirmer-sauvegarde"
                  disabled={enCours}
                  aria-busy={enCours}
                >
                  {exporter ? 'Chiffrer et enregistrer' : 'Déchiffrer et restaurer'}
                </button>
              )}
            </>
          )}
        </div>
      </form>
    </Modale>
  );
}
