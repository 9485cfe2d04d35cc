/**
 * Date input of record forms: "JJ/MM/AAAA" text with a mask and live checks,
 * segment selection, and a calendar pop-over.
 */
import { useEffect, useLayoutEffect, useRef, useState } from 'preact/hooks';
import { CalendrierDate, type JourCalendrier } from './CalendrierDate';
import {
  aujourdhui,
  isoVersAffichage,
  masqueDate,
  segmentDate,
  verifierDateSaisie,
  verifierDateSortie,
  verifierDateStricte,
} from './dates';

/** Two taps closer than this select a segment, as a double click does. */
const DELAI_DOUBLE_TAPE_MS = 320;
/** Space kept between the open calendar and the window's edges, in CSS pixels. */
const MARGE_CALENDRIER_PX = 8;

/**
 * Horizontal shift that keeps a pop-over of `largeur` pixels, anchored at
 * `gauche` (its field's left edge), inside a window `fenetre` pixels wide.
 */
export function decalageCalendrier(gauche: number, largeur: number, fenetre: number): number {
  const maximum = Math.max(MARGE_CALENDRIER_PX, fenetre - MARGE_CALENDRIER_PX - largeur);
  return Math.min(maximum, Math.max(MARGE_CALENDRIER_PX, gauche)) - gauche;
}

export interface ProprietesChampDate {
  cle: string;
  /** Field label, for the calendar button's accessible name. */
  libelle: string;
  valeur: string;
  obligatoire?: boolean;
  /** Error the form reported for this field on save; shown when the field has none of its own. */
  erreur?: string | undefined;
  onChange: (valeur: string) => void;
  /** Clock for "Aujourd'hui" and the month shown first. */
  maintenant?: () => Date;
}

function jourDeIso(iso: string): JourCalendrier | null {
  if (iso === '') return null;
  const [annee = 0, mois = 0, jour = 0] = iso.split('-').map(Number);
  return { annee, mois, jour };
}

export function ChampDate(props: ProprietesChampDate) {
  const { cle, libelle, valeur, obligatoire = false, onChange } = props;
  const maintenant = props.maintenant ?? (() => new Date());
  const [message, setMessage] = useState<string | null>(null);
  const [ouvert, setOuvert] = useState(false);
  const [decalage, setDecalage] = useState(0);
  const saisie = useRef<HTMLInputElement>(null);
  const bouton = useRef<HTMLButtonElement>(null);
  const popover = useRef<HTMLDivElement>(null);
  const systeme = useRef<HTMLInputElement>(null);
  const dernierClic = useRef(Number.NEGATIVE_INFINITY);

  useEffect(() => {
    if (!ouvert) return undefined;
    const fermer = () => {
      setOuvert(false);
    };
    const surTouche = (e: KeyboardEvent) => {
      if (e.key === 'Escape') fermer();
    };
    const surPointeur = (e: Event) => {
      const cible = e.target instanceof Node ? e.target : null;
      if (cible && (popover.current?.contains(cible) || bouton.current?.contains(cible))) return;
      fermer();
    };
    document.addEventListener('keydown', surTouche);
    document.addEventListener('pointerdown', surPointeur);
    window.addEventListener('kestor-back-cal', fermer);
    return () => {
      document.removeEventListener('keydown', surTouche);
      document.removeEventListener('pointerdown', surPointeur);
      window.removeEventListener('kestor-back-cal', fermer);
    };
  }, [ouvert]);

  // A field on the right of a phone would push the calendar past the window's edge
  // (and make the whole page scroll sideways): it moves left, before it is painted.
  useLayoutEffect(() => {
    if (!ouvert) return undefined;
    const placer = () => {
      const ancre = popover.current?.parentElement;
      const calendrier = popover.current?.firstElementChild;
      if (!ancre || !(calendrier instanceof HTMLElement)) return;
      const gauche = ancre.getBoundingClientRect().left;
      setDecalage(decalageCalendrier(gauche, calendrier.offsetWidth, document.documentElement.clientWidth));
    };
    placer();
    popover.current?.firstElementChild?.scrollIntoView({ block: 'nearest' });
    window.addEventListener('resize', placer);
    return () => {
      window.removeEventListener('resize', placer);
    };
  }, [ouvert]);

  /** A complete date from the calendar or the system picker: strict check, then close. */
  const poser = (texte: string) => {
    onChange(texte);
    const r = verifierDateStricte(texte);
    setMessage(r.valide ? null : r.message);
    setOuvert(false);
    saisie.current?.focus();
  };

  const selectionnerSegment = (input: HTMLInputElement) => {
    const [debut, fin] = segmentDate(input.selectionStart ?? 0);
    input.setSelectionRange(debut, fin);
  };

  const ouvrirSysteme = () => {
    const picker = systeme.current;
    if (!picker) return;
    try {
      picker.showPicker();
    } catch {
      // Older web views lack showPicker or refuse it: a click opens the picker there.
      picker.click();
    }
  };

  const strict = verifierDateStricte(valeur);
  const iso = strict.valide ? strict.iso : '';
  const choisi = jourDeIso(iso);
  const depart = choisi ?? { annee: maintenant().getFullYear(), mois: maintenant().getMonth() + 1 };
  const affiche = message ?? props.erreur ?? null;
  const idErreur = `erreur-date-${cle}`;

  return (
    <div class="kestor-date">
      <div class="kestor-date-ligne">
        <input
          ref={saisie}
          id={cle}
          class="kestor-date-saisie"
          data-testid={`champ-${cle}`}
          type="text"
          inputMode="numeric"
          maxLength={10}
          placeholder="JJ/MM/AAAA"
          autoComplete="off"
          value={valeur}
          aria-invalid={affiche !== null}
          aria-describedby={affiche !== null ? idErreur : undefined}
          onInput={(e) => {
            const input = e.currentTarget;
            const masque = masqueDate(input.value);
            // The parent may keep the same value (a rejected letter), so the DOM is corrected here.
            if (input.value !== masque) input.value = masque;
            onChange(masque);
            const r = verifierDateSaisie(masque, obligatoire);
            setMessage(r.valide ? null : r.message);
          }}
          onBlur={(e) => {
            setMessage(verifierDateSortie(e.currentTarget.value, obligatoire));
          }}
          onDblClick={(e) => {
            selectionnerSegment(e.currentTarget);
          }}
          onClick={(e) => {
            const instant = performance.now();
            if (instant - dernierClic.current < DELAI_DOUBLE_TAPE_MS) selectionnerSegment(e.currentTarget);
            dernierClic.current = instant;
          }}
        />
        <button
          ref={bouton}
          type="button"
          class="kestor-date-bouton"
          data-testid={`calendrier-${cle}`}
          title="Choisir dans le calendrier (sélection directe année / décennie)"
          aria-label={`Ouvrir le calendrier pour ${libelle}`}
          aria-expanded={ouvert}
          onClick={() => {
            setOuvert(!ouvert);
          }}
        >
          <img class="kestor-icone" src="./icones/calendrier.svg" alt="" width={18} height={18} />
        </button>
        <input
          ref={systeme}
          class="kestor-date-systeme"
          data-testid={`datepicker-${cle}`}
          type="date"
          tabIndex={-1}
          aria-hidden="true"
          value={iso}
          onChange={(e) => {
            const choix = e.currentTarget.value;
            if (choix !== '') poser(isoVersAffichage(choix));
          }}
        />
      </div>
      {ouvert && (
        <div ref={popover}>
          <CalendrierDate
            cle={cle}
            decalagePx={decalage}
            choisi={choisi}
            depart={depart}
            onChoisir={poser}
            onAujourdhui={() => {
              poser(aujourdhui(maintenant()));
            }}
            onSysteme={ouvrirSysteme}
            onFermer={() => {
              setOuvert(false);
            }}
          />
        </div>
      )}
      {affiche !== null && (
        <p class="kestor-date-erreur" id={idErreur} data-testid={idErreur} role="alert">
          {affiche}
        </p>
      )}
    </div>
  );
}
