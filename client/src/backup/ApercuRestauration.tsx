/**
 * What a restore is about to do, shown once the file is decrypted and before
 * anything is written: the backup's date, each module's records now and in
 * the file, and what will be lost.
 */
import type { Ref } from 'preact';
import { phraseIgnores } from './assainir';
import type { LigneApercuRestauration, SauvegardeLue } from './sauvegarde';
import { dateHeureAffichee } from './sauvegardeSuivi';

export const AVERTISSEMENT_RESTAURATION = 'Les fiches créées ou modifiées depuis cette sauvegarde seront perdues';
const SUITE_AVERTISSEMENT = ' : chaque module présent dans le fichier remplace entièrement celui de cet appareil.';

export function texteDateSauvegarde(exporteLe: string | null): string {
  const date = dateHeureAffichee(exporteLe);
  return date === null ? 'Sauvegarde sans date lisible.' : `Sauvegarde du ${date}.`;
}

interface Proprietes {
  lue: SauvegardeLue;
  lignes: readonly LigneApercuRestauration[];
  /** The summary takes focus when the step opens, so it is read first. */
  refResume: Ref<HTMLParagraphElement>;
}

export function ApercuRestauration({ lue, lignes, refResume }: Proprietes) {
  return (
    <div class="kestor-apercu-restauration" data-testid="apercu-restauration">
      <p ref={refResume} class="kestor-apercu-restauration-date" data-testid="date-sauvegarde">
        <strong>{texteDateSauvegarde(lue.exporteLe)}</strong>
      </p>
      <table class="kestor-apercu-restauration-table" data-testid="table-restauration">
        <thead>
          <tr>
            <th scope="col">Module</th>
            <th scope="col">Sur cet appareil</th>
            <th scope="col">Dans la sauvegarde</th>
          </tr>
        </thead>
        <tbody>
          {lignes.map((l) => (
            <tr key={l.moduleId} data-testid={`restauration-${l.moduleId}`}>
              <th scope="row">{l.nom}</th>
              <td>{l.actuelles}</td>
              <td>{l.dansFichier === null ? 'absent (module conservé)' : l.dansFichier}</td>
            </tr>
          ))}
        </tbody>
      </table>
      <p class="kestor-message kestor-avertissement-restauration" data-testid="avertissement-restauration">
        <strong>{AVERTISSEMENT_RESTAURATION}</strong>
        {SUITE_AVERTISSEMENT}
        {'structure' in lue.contenu && " Le profil de l'entreprise (nom, en-tête, visuels) sera aussi remplacé."}
        {phraseIgnores(lue.ignores)}
      </p>
    </div>
  );
}
