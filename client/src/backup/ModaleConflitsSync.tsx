/**
 * The conflict dialog: always the first pending conflict, both versions side
 * by side (or the local version against the other device's deletion), and
 * the user's choice. Nothing is overwritten or deleted without it.
 */
import { useState } from 'preact/hooks';
import { texteErreur } from '../host/bridge';
import { moduleParTable } from '../records/catalogue';
import { Icone } from '../shell/Icone';
import { lignesComparaison, texteSuppression, versionDe, type ChoixConflit, type ConflitSync } from './conflits';
import { Modale } from './Modale';

interface Proprietes {
  conflits: readonly ConflitSync[];
  /** Settles the first conflict; rejects when the write failed (the conflict then stays first). */
  onResoudre: (choix: ChoixConflit) => Promise<void>;
  /** Empties the pending list; nothing is written. */
  onReporter: () => void;
}

export function ModaleConflitsSync({ conflits, onResoudre, onReporter }: Proprietes) {
  const [enCours, setEnCours] = useState(false);
  const [erreur, setErreur] = useState<string | null>(null);
  const conflit = conflits[0];
  if (conflit === undefined) return null;

  const n = conflits.length;
  const lignes = lignesComparaison(conflit);
  const suppression = conflit.suppression;
  const badge =
    conflit.source === 'wifi'
      ? suppression === undefined
        ? 'Conflit Wi-Fi (HTTP 409)'
        : 'Suppression Wi-Fi (collaborateur)'
      : 'Conflit paquet local (.json)';
  const resoudre = async (choix: ChoixConflit) => {
    setEnCours(true);
    setErreur(null);
    try {
      await onResoudre(choix);
    } catch (e) {
      setErreur(`La résolution n'a pas pu être enregistrée : ${texteErreur(e)}`);
    } finally {
      setEnCours(false);
    }
  };

  return (
    <Modale
      libelle="Résolution de conflit de synchronisation"
      testId="modal-conflits-sync"
      classe="kestor-dialogue-conflits"
      onFermer={() => {
        if (!enCours) onReporter();
      }}
    >
      <div class="kestor-conflits-entete">
        <div>
          <h2 data-testid="titre-conflits-sync">{`Conflit de synchronisation (${n} restant${n > 1 ? 's' : ''})`}</h2>
          <p class="kestor-conflits-ligne">
            {`Module : ${moduleParTable(conflit.table)?.nom ?? conflit.table} · Fiche ${conflit.id.slice(0, 12)} ·`}{' '}
            <span class={`kestor-badge kestor-badge-conflit-${conflit.source}`} data-testid="badge-source-conflit">
              {badge}
            </span>
          </p>
        </div>
        <button
          type="button"
          class="kestor-bouton"
          data-testid="conflit-reporter"
          disabled={enCours}
          onClick={onReporter}
        >
          <Icone nom="fermer" taille={18} />
          Reporter
        </button>
      </div>
      {suppression === undefined ? (
        <p>
          Cette fiche a été modifiée en parallèle sur deux appareils. Comparez les champs ci-dessous et choisissez la
          version à conserver : aucune donnée n'est écrasée silencieusement.
        </p>
      ) : (
        <>
          <p>
            Cette fiche a été supprimée sur l'autre appareil, mais elle a été modifiée ici entre-temps. Gardez
            votre version ou acceptez la suppression : aucune donnée n'est effacée silencieusement.
          </p>
          <p class="kestor-conflit-suppression" data-testid="conflit-suppression">
            {`Version distante : ${texteSuppression(suppression)}.`}
          </p>
        </>
      )}
      <div class="kestor-conflits-defilement">
        <table class="kestor-conflits-table" data-testid="table-conflit">
          <thead>
            <tr>
              <th scope="col">Champ</th>
              <th scope="col">{`Ma version locale (v${versionDe(conflit.local)})`}</th>
              {suppression === undefined && (
                <th scope="col">{`Version distante / Maître (v${versionDe(conflit.distant)})`}</th>
              )}
            </tr>
          </thead>
          <tbody>
            {lignes.map((l) => (
              <tr
                key={l.cle}
                class={l.differente ? 'kestor-conflit-different' : undefined}
                data-cle={l.cle}
                data-different={l.differente ? 'true' : undefined}
              >
                <th scope="row">{l.libelle}</th>
                <td>{l.local}</td>
                {suppression === undefined && <td>{l.distant}</td>}
              </tr>
            ))}
          </tbody>
        </table>
      </div>
      {erreur !== null && (
        <p class="kestor-message kestor-message-erreur" role="alert" data-testid="erreur-conflit">
          {erreur}
        </p>
      )}
      <div class="kestor-dialogue-actions">
        <button
          type="button"
          class="kestor-bouton"
          data-testid="conflit-prendre-distant"
          disabled={enCours}
          onClick={() => void resoudre('distant')}
        >
          {suppression === undefined ? 'Prendre la version distante' : 'Accepter la suppression'}
        </button>
        <button
          type="button"
          class="kestor-bouton kestor-bouton-primaire"
          data-testid="conflit-garder-local"
          data-focus-initial
          disabled={enCours}
          onClick={() => void resoudre('local')}
        >
          {suppression === undefined ? 'Garder ma version locale' : 'Garder ma version'}
        </button>
      </div>
    </Modale>
  );
}
