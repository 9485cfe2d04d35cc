/** Journal screen: chain verification and the newest entries loaded on arrival. */
import type { EntreeJournal } from '../records/db';
import type { ResultatVerification } from '../records/journal';

/** Stored entries may have been tampered with into non-text: show their text. */
function texte(valeur: unknown): string {
  return typeof valeur === 'string' ? valeur : String(valeur);
}

/** "2026-11-28T05:30:00.000Z" → "2026-11-28 05:30:00". */
export function horodatageAffiche(horodatage: unknown): string {
  return texte(horodatage).replace('T', ' ').slice(0, 19);
}

const DEBUT_INTACT = 'Chaîne SHA-256 intacte';

export function texteVerification(resultat: ResultatVerification): string {
  return resultat.intact
    ? `${DEBUT_INTACT} (${resultat.total} entrées).`
    : `Anomalie détectée à l'index ${resultat.anomalieIndex}.`;
}

export interface ProprietesEcranJournal {
  entrees: readonly EntreeJournal[];
  /** Text of the last verification or read failure, or null before any; all but an intact chain show as errors. */
  resultat: string | null;
  verificationEnCours: boolean;
  onVerifier: () => void;
}

export function EcranJournal({ entrees, resultat, verificationEnCours, onVerifier }: ProprietesEcranJournal) {
  return (
    <section class="kestor-carte kestor-journal" data-testid="ecran-journal">
      <div class="kestor-carte-entete">
        <h2>Journal d'audit chaîné (SHA-256)</h2>
        <button
          type="button"
          class="kestor-bouton kestor-bouton-primaire"
          data-testid="btn-verifier-journal"
          disabled={verificationEnCours}
          onClick={onVerifier}
        >
          Vérifier l'intégrité SHA-256
        </button>
      </div>
      {resultat !== null && (
        <p
          class={resultat.startsWith(DEBUT_INTACT) ? 'kestor-message' : 'kestor-message kestor-message-erreur'}
          role="status"
          data-testid="resultat-journal"
        >
          {resultat}
        </p>
      )}
      {/* Reachable by Tab, so that the arrow keys scroll it on a narrow screen. */}
      <div class="kestor-table-defilante" tabIndex={0} role="region" aria-label="Entrées du journal d'audit">
        <table class="kestor-table" data-testid="table-journal">
          <thead>
            <tr>
              <th scope="col">Horodatage UTC</th>
              <th scope="col">Utilisateur</th>
              <th scope="col">Action</th>
              <th scope="col">Cible</th>
              <th scope="col">Empreinte</th>
            </tr>
          </thead>
          <tbody>
            {entrees.map((e) => (
              <tr key={e.id}>
                <td class="kestor-nowrap">{horodatageAffiche(e.horodatage)}</td>
                <td>{e.utilisateur}</td>
                <td>{e.action}</td>
                <td class="kestor-cellule-cible">{e.cible}</td>
                <td>
                  <code>{texte(e.hash_courant).slice(0, 12)}</code>
                </td>
              </tr>
            ))}
          </tbody>
        </table>
      </div>
    </section>
  );
}
