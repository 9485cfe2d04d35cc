/** One field of the record form: label with help dot, the control for its type, hint and error. */
import { useState } from 'preact/hooks';
import type { DefinitionChamp, ValeurChamp } from '../records/catalogue';
import { ChampDate } from '../records/ChampDate';
import { afficherSaisieNombre, analyserSaisieNombre, formaterMontant } from '../records/formats';
import { estCleTelephone, presentationChamp } from '../records/presentation';
import type { PlaceChamp } from './grilleFormulaire';

interface Proprietes {
  place: PlaceChamp;
  valeur: unknown;
  erreur: string | undefined;
  devise: string;
  onChange: (cle: string, valeur: ValeurChamp) => void;
  /** Clock of the date field's "Aujourd'hui". */
  maintenant: () => Date;
}

function texte(valeur: unknown): string {
  return typeof valeur === 'string' || typeof valeur === 'number' ? String(valeur) : '';
}

/** A caret position in the grouped text, as a position in the raw text (group separators skipped). */
function positionBrute(affiche: string, position: number, brut: string): number {
  if (position >= affiche.length) return brut.length;
  return Math.min(brut.length, affiche.slice(0, position).replace(/[\s\u202f]/g, '').length);
}

/** Digits only, grouped by three once the field is left; the stored value is a number or "". */
function SaisieNombre(props: { champ: DefinitionChamp; valeur: unknown; placeholder: string; decrit: string; invalide: boolean; onChange: (v: ValeurChamp) => void }) {
  const [focus, setFocus] = useState(false);
  const v = props.valeur;
  const stocke = typeof v === 'number' || typeof v === 'string' ? v : '';
  return (
    <input
      id={`f-${props.champ.cle}`}
      data-testid={`champ-${props.champ.cle}`}
      type="text"
      inputMode="numeric"
      autoComplete="off"
      placeholder={props.placeholder}
      aria-describedby={props.decrit}
      aria-invalid={props.invalide}
      value={afficherSaisieNombre(stocke, focus)}
      onFocus={(e) => {
        const input = e.currentTarget;
        // The browser places the caret or selects everything (Tab, select())
        // only after this event: the grouped text becomes the raw value in the
        // next task, keeping that selection, so that typing over a selected
        // amount replaces it instead of being appended to it.
        setTimeout(() => {
          if (document.activeElement !== input) return;
          const affiche = input.value;
          const brut = afficherSaisieNombre(stocke, true);
          const debut = positionBrute(affiche, input.selectionStart ?? affiche.length, brut);
          const fin = positionBrute(affiche, input.selectionEnd ?? affiche.length, brut);
          input.value = brut;
          input.setSelectionRange(debut, fin);
          setFocus(true);
        }, 0);
      }}
      onBlur={() => {
        setFocus(false);
      }}
      onInput={(e) => {
        props.onChange(analyserSaisieNombre(e.currentTarget.value));
      }}
    />
  );
}

export function ChampFormulaire({ place, valeur, erreur, devise, onChange, maintenant }: Proprietes) {
  const { champ } = place;
  const presentation = presentationChamp(champ, devise);
  const libelle = champ.obligatoire ? `${presentation.libelle} *` : presentation.libelle;
  const idControle = champ.type === 'date' ? champ.cle : `f-${champ.cle}`;
  const idAide = `hint-${champ.cle}`;
  const idErreur = `erreur-${champ.cle}`;
  const decrit = erreur === undefined ? idAide : `${idAide} ${idErreur}`;
  const changer = (v: ValeurChamp) => {
    onChange(champ.cle, v);
  };
  const classes = ['kestor-field'];
  if (champ.court || champ.type === 'date') classes.push('court');

  let controle;
  if (champ.type === 'date') {
    controle = (
      <ChampDate
        cle={champ.cle}
        libelle={champ.libelle}
        valeur={texte(valeur)}
        obligatoire={champ.obligatoire}
        erreur={erreur}
        onChange={changer}
        maintenant={maintenant}
      />
    );
  } else if (champ.type === 'select' || champ.type === 'statut') {
    const actuel = texte(valeur);
    const options = champ.options ?? [];
    controle = (
      <select
        id={idControle}
        data-testid={`champ-${champ.cle}`}
        aria-describedby={decrit}
        aria-invalid={erreur !== undefined}
        value={actuel}
        onChange={(e) => {
          changer(e.currentTarget.value);
        }}
      >
        <option value="">Sélectionner...</option>
        {options.map((o) => (
          <option key={o} value={o}>
            {o}
          </option>
        ))}
        {/* A stored value outside the list (an import) stays visible and is kept unless changed. */}
        {actuel !== '' && !options.includes(actuel) && <option value={actuel}>{actuel}</option>}
      </select>
    );
  } else if (champ.type === 'textarea') {
    controle = (
      <textarea
        id={idControle}
        data-testid={`champ-${champ.cle}`}
        rows={3}
        placeholder={presentation.placeholder}
        aria-describedby={decrit}
        aria-invalid={erreur !== undefined}
        value={texte(valeur)}
        onInput={(e) => {
          changer(e.currentTarget.value);
        }}
      />
    );
  } else if (champ.type === 'calcule') {
    controle = (
      <input
        id={idControle}
        data-testid={`champ-${champ.cle}`}
        type="text"
        readOnly
        aria-describedby={decrit}
        value={formaterMontant(valeur, devise)}
      />
    );
  } else if (champ.type === 'entier' || champ.type === 'montant') {
    controle = (
      <SaisieNombre
        champ={champ}
        valeur={valeur}
        placeholder={presentation.placeholder}
        decrit={decrit}
        invalide={erreur !== undefined}
        onChange={changer}
      />
    );
  } else {
    const commun = {
      id: idControle,
      'data-testid': `champ-${champ.cle}`,
      placeholder: presentation.placeholder,
      'aria-describedby': decrit,
      'aria-invalid': erreur !== undefined,
      value: texte(valeur),
      onInput: (e: Event) => {
        changer((e.currentTarget as HTMLInputElement).value);
      },
    };
    controle = estCleTelephone(champ.cle) ? <input type="tel" inputMode="tel" {...commun} /> : <input type="text" {...commun} />;
  }

  return (
    <div
      class={classes.join(' ')}
      data-ratio-pct={place.pourcentage}
      data-profil-largeur={place.profil}
      data-ligne-form={place.ligne}
      data-mob-col={place.colonneMobile}
      style={{ '--kestor-ratio': String(place.pourcentage) }}
    >
      <div class="kestor-ws-libelle">
        <label for={idControle} title={presentation.infobulle}>
          {libelle}
        </label>
        <span class="kestor-ws-point-aide" title={presentation.aide} aria-hidden="true">
          ?
        </span>
      </div>
      {controle}
      <p class="kestor-ws-aide" id={idAide}>
        {presentation.aide}
      </p>
      {erreur !== undefined && champ.type !== 'date' && (
        <p class="kestor-ws-erreur" id={idErreur} data-testid={idErreur} role="alert">
          {erreur}
        </p>
      )}
    </div>
  );
}
