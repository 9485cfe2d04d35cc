/**
 * What a CSV file would add to the module, shown before anything is written,
 * and the taking back of the last import.
 */
import '../../assets/import.css';
import { Dialogue } from './Dialogue';
import { DialogueConfirmation } from './Dialogues';
import type { EncodageCsv } from './csv';
import { doublons, lignesAvecProblemes, lignesImportables, type AnalyseImport, type MotifDoublon } from './importCsv';

/** Beyond this, the lists say how many more there are: the dialog stays quick with a large file. */
const LIGNES_MONTREES = 50;

const motif = (m: MotifDoublon) => (m.type === 'module' ? 'Existe déjà dans le module' : `Répète la ligne ${m.ligne}`);

interface ProprietesApercu {
  nomFichier: string;
  encodage: EncodageCsv;
  analyse: AnalyseImport;
  onAnnuler: () => void;
  onImporter: (sansDoublons: boolean) => void;
}

export function ApercuImport({ nomFichier, encodage, analyse, onAnnuler, onImporter }: ProprietesApercu) {
  const total = analyse.lignes.length;
  const aRevoir = lignesAvecProblemes(analyse);
  const repetes = doublons(analyse);
  const lisibles = lignesImportables(analyse, false).length;
  const sansDoublons = lignesImportables(analyse, true).length;
  const illisibles = total - lisibles;
  const problemes = analyse.problemes.slice(0, LIGNES_MONTREES);
  const montres = repetes.slice(0, LIGNES_MONTREES);
  return (
    <Dialogue libelle="Aperçu de l'import CSV" testId="modal-apercu-import" classe="kestor-imp-dialogue" onFermer={onAnnuler}>
      <h2 class="kestor-ws-dialogue-titre">Aperçu de l'import CSV</h2>
      <p class="kestor-imp-fichier">{nomFichier}</p>
      <ul class="kestor-imp-resume">
        <li data-testid="apercu-import-lignes">
          <strong>{total}</strong> ligne(s) à importer
        </li>
        <li data-testid="apercu-import-problemes" class={aRevoir > 0 ? 'kestor-imp-alerte' : undefined}>
          <strong>{aRevoir}</strong> ligne(s) avec des problèmes
        </li>
        <li data-testid="apercu-import-doublons" class={repetes.length > 0 ? 'kestor-imp-alerte' : undefined}>
          <strong>{repetes.length}</strong> doublon(s) probable(s)
        </li>
        {illisibles > 0 && (
          <li data-testid="apercu-import-dates-illisibles" class="kestor-imp-alerte">
            <strong>{illisibles}</strong> ligne(s) aux dates illisibles : non importée(s)
          </li>
        )}
      </ul>
      {encodage === 'windows-1252' && (
        <p class="kestor-imp-note" data-testid="apercu-import-encodage">
          Fichier lu en Windows-1252 (CSV d'un tableur) : les accents sont conservés.
        </p>
      )}
      <p class="kestor-imp-note" data-testid="apercu-import-conseil">
        {'Depuis un tableur\u00a0: «\u00a0Enregistrer sous\u00a0», type «\u00a0CSV UTF-8 (délimité par des points-virgules)\u00a0», dates au format JJ/MM/AAAA.'}
      </p>
      {analyse.colonnesManquantes.length > 0 && (
        <p class="kestor-imp-note kestor-imp-alerte" data-testid="apercu-import-manquantes">
          Colonnes obligatoires absentes du fichier : {analyse.colonnesManquantes.join(', ')}. Ces champs resteront vides.
        </p>
      )}
      {analyse.colonnesIgnorees.length > 0 && (
        <p class="kestor-imp-note" data-testid="apercu-import-ignorees">
          Colonnes non reconnues, ignorées : {analyse.colonnesIgnorees.join(', ')}.
        </p>
      )}
      {problemes.length > 0 && (
        <section aria-labelledby="kestor-imp-titre-problemes">
          <h3 id="kestor-imp-titre-problemes" class="kestor-imp-sous-titre">
            Lignes avec des problèmes
          </h3>
          <table class="kestor-imp-table" data-testid="apercu-import-table-problemes">
            <thead>
              <tr>
                <th scope="col" class="kestor-imp-num">
                  Ligne
                </th>
                <th scope="col">Colonne</th>
                <th scope="col">Problème</th>
              </tr>
            </thead>
            <tbody>
              {problemes.map((p, i) => (
                <tr key={i}>
                  <td class="kestor-imp-num">{p.ligne}</td>
                  <td>{p.colonne}</td>
                  <td>{p.message}</td>
                </tr>
              ))}
            </tbody>
          </table>
          {analyse.problemes.length > problemes.length && (
            <p class="kestor-imp-note">… et {analyse.problemes.length - problemes.length} autre(s) problème(s).</p>
          )}
          <p class="kestor-imp-note">
            {illisibles > 0 ? 'Les lignes aux dates illisibles ne seront pas importées ; les autres ' : 'Ces lignes '}
            seront importées telles quelles (un nombre illisible devient 0). Corrigez-les ensuite dans leur fiche, ou annulez et
            corrigez le fichier.
          </p>
        </section>
      )}
      {montres.length > 0 && (
        <section aria-labelledby="kestor-imp-titre-doublons">
          <h3 id="kestor-imp-titre-doublons" class="kestor-imp-sous-titre">
            Doublons probables
          </h3>
          <table class="kestor-imp-table" data-testid="apercu-import-table-doublons">
            <thead>
              <tr>
                <th scope="col" class="kestor-imp-num">
                  Ligne
                </th>
                <th scope="col">Code</th>
                <th scope="col">Motif</th>
              </tr>
            </thead>
            <tbody>
              {montres.map((l) => (
                <tr key={l.ligne}>
                  <td class="kestor-imp-num">{l.ligne}</td>
                  <td>{l.code}</td>
                  <td>{l.doublon === null ? '' : motif(l.doublon)}</td>
                </tr>
              ))}
            </tbody>
          </table>
          {repetes.length > montres.length && <p class="kestor-imp-note">… et {repetes.length - montres.length} autre(s) doublon(s).</p>}
        </section>
      )}
      <div class="kestor-ws-dialogue-boutons kestor-imp-boutons">
        <button type="button" class="kestor-ws-bouton" data-testid="btn-annuler-apercu-import" onClick={onAnnuler}>
          Annuler
        </button>
        {repetes.length > 0 && (
          <button
            type="button"
            class="kestor-ws-bouton kestor-ws-primaire"
            data-testid="btn-importer-sans-doublons"
            disabled={sansDoublons === 0}
            onClick={() => {
              onImporter(true);
            }}
          >
            Importer sans les doublons ({sansDoublons})
          </button>
        )}
        <button
          type="button"
          class={repetes.length > 0 ? 'kestor-ws-bouton' : 'kestor-ws-bouton kestor-ws-primaire'}
          data-testid="btn-importer-tout"
          disabled={lisibles === 0}
          onClick={() => {
            onImporter(false);
          }}
        >
          {illisibles > 0 ? `Importer les lignes lisibles (${lisibles})` : `Tout importer (${total})`}
        </button>
      </div>
    </Dialogue>
  );
}

/** Under the message line while the last import can be taken back. */
export function BarreDernierImport({ nombre, onAnnuler }: { nombre: number; onAnnuler: () => void }) {
  return (
    <div class="kestor-imp-barre" data-testid="barre-dernier-import">
      <span>Dernier import : {nombre} enregistrement(s) créé(s).</span>
      <button type="button" class="kestor-ws-bouton kestor-ws-petit" data-testid="btn-annuler-import" onClick={onAnnuler}>
        Annuler le dernier import
      </button>
    </div>
  );
}

export function DialogueAnnulerImport(props: { nombre: number; enCours: boolean; onFermer: () => void; onConfirmer: () => void }) {
  return (
    <DialogueConfirmation
      titre="Annuler le dernier import"
      testId="modal-annuler-import"
      testIdConfirmer="confirmer-annuler-import"
      libelleGarder="Conserver"
      libelleConfirmer="Supprimer l'import"
      enCours={props.enCours}
      onFermer={props.onFermer}
      onGarder={props.onFermer}
      onConfirmer={props.onConfirmer}
    >
      Voulez-vous supprimer les <strong>{props.nombre} enregistrement(s)</strong> créés par le dernier import ? Cette opération
      est enregistrée dans le journal d'audit SHA-256.
    </DialogueConfirmation>
  );
}
