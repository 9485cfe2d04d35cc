/** The month grid of the date field's pop-over. */
import { useState } from 'preact/hooks';

export const ANNEE_MIN_CALENDRIER = 1920;
export const ANNEE_MAX_CALENDRIER = 2050;

const MOIS = [
  'Janvier',
  'Février',
  'Mars',
  'Avril',
  'Mai',
  'Juin',
  'Juillet',
  'Août',
  'Septembre',
  'Octobre',
  'Novembre',
  'Décembre',
];
const JOURS_SEMAINE = ['Lu', 'Ma', 'Me', 'Je', 'Ve', 'Sa', 'Di'];
const ANNEES = Array.from(
  { length: ANNEE_MAX_CALENDRIER - ANNEE_MIN_CALENDRIER + 1 },
  (_, i) => ANNEE_MIN_CALENDRIER + i,
);

const borner = (annee: number): number => Math.min(ANNEE_MAX_CALENDRIER, Math.max(ANNEE_MIN_CALENDRIER, annee));
const deux = (n: number): string => String(n).padStart(2, '0');

/** A day of the calendar: year, month 1..12, day 1..31. */
export interface JourCalendrier {
  annee: number;
  mois: number;
  jour: number;
}

interface Proprietes {
  cle: string;
  /** Shift from the field's left edge that keeps the pop-over inside the window. */
  decalagePx: number;
  /** The field's current valid date, marked in the grid. */
  choisi: JourCalendrier | null;
  /** The month shown first. */
  depart: { annee: number; mois: number };
  onChoisir: (texte: string) => void;
  onAujourdhui: () => void;
  onSysteme: () => void;
  onFermer: () => void;
}

export function CalendrierDate(props: Proprietes) {
  const { cle, choisi } = props;
  const [annee, setAnnee] = useState(() => borner(props.depart.annee));
  const [mois, setMois] = useState(props.depart.mois);

  const joursDuMois = new Date(annee, mois, 0).getDate();
  // Weeks start on Monday: getDay() gives 0 for Sunday.
  const decalage = (new Date(annee, mois - 1, 1).getDay() + 6) % 7;

  return (
    <div
      class="kestor-cal-popover"
      style={{ left: `${props.decalagePx}px` }}
      data-testid={`calendrier-popover-${cle}`}
      role="dialog"
      aria-label="Calendrier"
    >
      <div class="kestor-cal-entete">
        <button
          type="button"
          class="kestor-cal-moins"
          data-testid={`cal-decennie-moins-${cle}`}
          title="Reculer de 10 ans"
          disabled={annee <= ANNEE_MIN_CALENDRIER}
          onClick={() => {
            setAnnee(borner(annee - 10));
          }}
        >
          -10a
        </button>
        <select
          class="kestor-cal-choix kestor-cal-mois"
          data-testid={`cal-mois-${cle}`}
          aria-label="Mois"
          value={String(mois)}
          onChange={(e) => {
            setMois(Number(e.currentTarget.value));
          }}
        >
          {MOIS.map((nom, i) => (
            <option key={nom} value={String(i + 1)}>
              {nom}
            </option>
          ))}
        </select>
        <select
          class="kestor-cal-choix kestor-cal-annee"
          data-testid={`cal-annee-${cle}`}
          aria-label="Année"
          value={String(annee)}
          onChange={(e) => {
            setAnnee(borner(Number(e.currentTarget.value)));
          }}
        >
          {ANNEES.map((a) => (
            <option key={a} value={String(a)}>
              {a}
            </option>
          ))}
        </select>
        <button
          type="button"
          class="kestor-cal-plus"
          data-testid={`cal-decennie-plus-${cle}`}
          title="Avancer de 10 ans"
          disabled={annee >= ANNEE_MAX_CALENDRIER}
          onClick={() => {
            setAnnee(borner(annee + 10));
          }}
        >
          +10a
        </button>
      </div>
      <div class="kestor-cal-grille">
        {JOURS_SEMAINE.map((j) => (
          <span key={j} class="kestor-cal-jour-semaine" aria-hidden="true">
            {j}
          </span>
        ))}
        {Array.from({ length: decalage }, (_, i) => (
          <span key={`vide-${i}`} />
        ))}
        {Array.from({ length: joursDuMois }, (_, i) => {
          const jour = i + 1;
          const marque = choisi !== null && choisi.annee === annee && choisi.mois === mois && choisi.jour === jour;
          return (
            <button
              key={jour}
              type="button"
              class="kestor-cal-jour"
              aria-pressed={marque}
              onClick={() => {
                props.onChoisir(`${deux(jour)}/${deux(mois)}/${String(annee)}`);
              }}
            >
              {jour}
            </button>
          );
        })}
      </div>
      <div class="kestor-cal-pied">
        <button type="button" onClick={props.onAujourdhui}>
          Aujourd'hui
        </button>
        <button type="button" title="Sélecteur système" onClick={props.onSysteme}>
          Système
        </button>
        <button type="button" onClick={props.onFermer}>
          Fermer
        </button>
      </div>
    </div>
  );
}
