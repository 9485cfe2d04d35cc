/**
 * Default orientation of each kind of document, kept on this device. Read
 * again each time the screen is entered (the screen is mounted anew).
 */
import { useState } from 'preact/hooks';
import { SelecteurOrientation } from '../documents/SelecteurOrientation';
import {
  lirePreferencesOrientation,
  reinitialiserPreferencesOrientation,
  sauverPreferenceOrientation,
  type PreferencesOrientation,
} from '../documents/preferences';

type Orientation = PreferencesOrientation['fiche'];
type Genre = 'fiche' | 'liste' | 'vierge';

const LIGNES: readonly { genre: Genre; libelle: string; message: string }[] = [
  { genre: 'fiche', libelle: 'Fiches individuelles', message: 'Orientation des fiches individuelles enregistrée' },
  { genre: 'liste', libelle: 'États récapitulatifs & tableaux', message: 'Orientation des états récapitulatifs enregistrée' },
  { genre: 'vierge', libelle: 'Fiches vierges terrain (PDF)', message: 'Orientation des fiches vierges enregistrée' },
];

function libelle(o: Orientation): string {
  return o === 'landscape' ? 'Paysage' : 'Portrait';
}

export function CarteOrientation({ onMessage }: { onMessage: (message: string) => void }) {
  const [preferences, setPreferences] = useState(lirePreferencesOrientation);
  return (
    <section id="param-orientation" class="kestor-carte kestor-param-carte" data-testid="bloc-orientation-parametres">
      <h2>Orientation par défaut des impressions et exports PDF</h2>
      <p class="kestor-texte-doux">
        Choisissez l'orientation mémorisée (Portrait ou Paysage) pour vos impressions directes et fichiers PDF. Vous
        pouvez aussi la modifier à tout moment juste avant d'imprimer ou d'exporter.
      </p>
      <div class="kestor-param-orientations">
        {LIGNES.map((l) => (
          <div key={l.genre} class="kestor-param-orientation">
            <span class="kestor-param-orientation-libelle">{l.libelle}</span>
            <SelecteurOrientation
              orientation={preferences[l.genre]}
              type={l.genre}
              prefixe={`param-orientation-${l.genre}`}
              onChange={(o) => {
                setPreferences(sauverPreferenceOrientation(l.genre, o));
                onMessage(`${l.message} : ${libelle(o)}.`);
              }}
            />
          </div>
        ))}
      </div>
      <div class="kestor-param-actions">
        <button
          type="button"
          class="kestor-bouton"
          data-testid="btn-reset-orientation"
          onClick={() => {
            setPreferences(reinitialiserPreferencesOrientation());
            onMessage('Orientations recommandées rétablies (Portrait pour fiches, Paysage pour états et fiches vierges).');
          }}
        >
          Rétablir les recommandations (Portrait / Paysage)
        </button>
      </div>
    </section>
  );
}
