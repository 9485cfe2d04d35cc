/** The record form: adaptive grid of fields, training button, cancel and save. */
import { useEffect, useMemo, useRef } from 'preact/hooks';
import type { DefinitionModule, ValeurChamp, ValeursModule } from '../records/catalogue';
import { focaliser, premierChampInvalide } from '../shell/focus';
import { ChampFormulaire } from './ChampFormulaire';
import type { ErreursChamps } from './formulaire';
import { agencementFormulaire } from './grilleFormulaire';

interface Proprietes {
  module: DefinitionModule;
  valeurs: ValeursModule;
  erreurs: ErreursChamps;
  edition: boolean;
  devise: string;
  enCours: boolean;
  /** Present when the frame offers practice and this is a new record outside training. */
  onEntrainer?: (() => void) | undefined;
  onChange: (cle: string, valeur: ValeurChamp) => void;
  onAnnuler: () => void;
  onEnregistrer: () => void;
  maintenant: () => Date;
}

export function Formulaire(p: Proprietes) {
  const places = useMemo(() => agencementFormulaire(p.module.champs, p.devise), [p.module, p.devise]);
  // Each refused save brings new errors: focus goes to the first field to correct.
  const formulaire = useRef<HTMLFormElement>(null);
  useEffect(() => {
    if (Object.keys(p.erreurs).length > 0) focaliser(premierChampInvalide(formulaire.current));
  }, [p.erreurs]);
  return (
    <form
      ref={formulaire}
      class="kestor-ws-formulaire"
      data-testid={`formulaire-${p.module.id}`}
      noValidate
      onSubmit={(e) => {
        e.preventDefault();
        p.onEnregistrer();
      }}
    >
      <div class="kestor-ws-formulaire-tete">
        <h2>
          {p.edition ? 'Modifier' : 'Enregistrer'} — {p.module.objetCentral}
        </h2>
        {p.onEntrainer !== undefined && (
          <button type="button" class="kestor-ws-bouton" data-testid="btn-entrainer-formulaire" onClick={p.onEntrainer}>
            S'entraîner sur ce formulaire
          </button>
        )}
      </div>
      <div class="kestor-form-grid" data-agencement-adaptatif="1">
        {places.map((place) => (
          <ChampFormulaire
            key={place.champ.cle}
            place={place}
            valeur={p.valeurs[place.champ.cle]}
            erreur={p.erreurs[place.champ.cle]}
            devise={p.devise}
            onChange={p.onChange}
            maintenant={p.maintenant}
          />
        ))}
      </div>
      <div class="kestor-ws-formulaire-boutons">
        <button type="button" class="kestor-ws-bouton" data-testid="btn-annuler-formulaire" onClick={p.onAnnuler}>
          Annuler
        </button>
        <button type="submit" class="kestor-ws-bouton kestor-ws-primaire" data-testid="bouton-enregistrer" disabled={p.enCours}>
          {p.edition ? 'Mettre à jour' : 'Enregistrer'}
        </button>
      </div>
    </form>
  );
}
