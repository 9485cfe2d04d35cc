import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/preact';
import { useState } from 'preact/hooks';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { ChampDate, decalageCalendrier } from './ChampDate';

afterEach(cleanup);

const CLE = 'date_vente';
const JOUR = 'Le jour doit être compris entre 01 et 31.';

interface Options {
  initial?: string;
  obligatoire?: boolean;
  erreur?: string;
  maintenant?: () => Date;
}

/** Mounts the field in a parent that keeps its value, as the record form does. */
function monter(options: Options = {}) {
  const changements: string[] = [];
  function Parent() {
    const [valeur, setValeur] = useState(options.initial ?? '');
    return (
      <ChampDate
        cle={CLE}
        libelle="Date vente"
        valeur={valeur}
        obligatoire={options.obligatoire ?? false}
        erreur={options.erreur}
        maintenant={options.maintenant ?? (() => new Date(2026, 2, 5, 10, 0))}
        onChange={(v) => {
          changements.push(v);
          setValeur(v);
        }}
      />
    );
  }
  render(<Parent />);
  return { changements, saisie: screen.getByTestId<HTMLInputElement>(`champ-${CLE}`) };
}

const erreur = () => screen.queryByTestId(`erreur-date-${CLE}`)?.textContent ?? null;
const popover = () => screen.queryByTestId(`calendrier-popover-${CLE}`);
const ouvrir = () => {
  fireEvent.click(screen.getByTestId(`calendrier-${CLE}`));
  const p = popover();
  if (!p) throw new Error('pop-over fermé');
  return p;
};
const mois = () => screen.getByTestId<HTMLSelectElement>(`cal-mois-${CLE}`).value;
const annee = () => screen.getByTestId<HTMLSelectElement>(`cal-annee-${CLE}`).value;

describe('typing', () => {
  it('shows the input as a numeric JJ/MM/AAAA field', () => {
    const { saisie } = monter();
    expect(saisie.id).toBe(CLE);
    expect([saisie.type, saisie.inputMode, saisie.maxLength, saisie.placeholder, saisie.autocomplete]).toEqual([
      'text',
      'numeric',
      10,
      'JJ/MM/AAAA',
      'off',
    ]);
  });

  it('masks digits as they come', () => {
    const { saisie, changements } = monter();
    for (const frappe of ['2', '20', '201', '2011', '20112', '20112026']) fireEvent.input(saisie, { target: { value: frappe } });
    expect(changements).toEqual(['2', '20', '20/1', '20/11', '20/11/2', '20/11/2026']);
    expect(saisie.value).toBe('20/11/2026');
    expect(erreur()).toBeNull();
  });

  it('warns at once when "3" then "2" make an impossible day', () => {
    const { saisie } = monter();
    fireEvent.input(saisie, { target: { value: '3' } });
    expect(erreur()).toBeNull();
    fireEvent.input(saisie, { target: { value: '32' } });
    expect(saisie.value).toBe('32');
    expect(erreur()).toBe(JOUR);
    expect(saisie.getAttribute('aria-invalid')).toBe('true');
    fireEvent.input(saisie, { target: { value: '3' } });
    expect(erreur()).toBeNull();
    expect(saisie.getAttribute('aria-invalid')).toBe('false');
  });

  it('converts a pasted ISO date', () => {
    const { saisie, changements } = monter();
    fireEvent.input(saisie, { target: { value: '2026-11-20' } });
    expect(saisie.value).toBe('20/11/2026');
    expect(changements).toEqual(['20/11/2026']);
  });

  it('drops letters even when the value does not change', () => {
    const { saisie } = monter({ initial: '20/11' });
    fireEvent.input(saisie, { target: { value: '20/11a' } });
    expect(saisie.value).toBe('20/11');
  });

  it('checks the month live and the calendar once complete', () => {
    const { saisie } = monter();
    fireEvent.input(saisie, { target: { value: '1513' } });
    expect(erreur()).toBe('Le mois doit être compris entre 01 et 12.');
    fireEvent.input(saisie, { target: { value: '31022026' } });
    expect(erreur()).toBe("La date 31/02/2026 n'existe pas dans le calendrier.");
  });

  it('runs the strict check when leaving the input', () => {
    const { saisie } = monter({ initial: '12/11' });
    fireEvent.blur(saisie);
    expect(erreur()).toBe('Format attendu : JJ/MM/AAAA (ex. 20/11/2026).');
  });

  it.each([
    [true, 'La date est obligatoire (format JJ/MM/AAAA).'],
    [false, null],
  ])('an empty input left (required %j) shows %j', (obligatoire, message) => {
    const { saisie } = monter({ obligatoire });
    fireEvent.blur(saisie);
    expect(erreur()).toBe(message);
  });

  it("shows the form's error unless the field has its own", () => {
    const { saisie } = monter({ initial: '31/04/2026', erreur: 'Erreur du formulaire.' });
    expect(erreur()).toBe('Erreur du formulaire.');
    fireEvent.input(saisie, { target: { value: '32' } });
    expect(erreur()).toBe(JOUR);
  });
});

describe('segment selection', () => {
  it.each([
    [1, [0, 2]],
    [4, [3, 5]],
    [8, [6, 10]],
  ])('a double click with the caret at %i selects %j', (position, attendu) => {
    const { saisie } = monter({ initial: '20/11/2026' });
    saisie.setSelectionRange(position, position);
    fireEvent.dblClick(saisie);
    expect([saisie.selectionStart, saisie.selectionEnd]).toEqual(attendu);
  });

  it('two taps closer than 320 ms select the segment, slower taps do not', () => {
    const horloge = vi.spyOn(performance, 'now');
    const { saisie } = monter({ initial: '20/11/2026' });
    const taper = (instant: number) => {
      horloge.mockReturnValue(instant);
      saisie.setSelectionRange(4, 4);
      fireEvent.click(saisie);
      return [saisie.selectionStart, saisie.selectionEnd];
    };
    expect(taper(1000)).toEqual([4, 4]);
    expect(taper(1400)).toEqual([4, 4]);
    expect(taper(1700)).toEqual([3, 5]);
  });
});

describe('calendar', () => {
  it('has an accessible toggle button', () => {
    monter();
    const bouton = screen.getByRole('button', { name: 'Ouvrir le calendrier pour Date vente' });
    expect(bouton.title).toBe('Choisir dans le calendrier (sélection directe année / décennie)');
    expect(bouton.getAttribute('aria-expanded')).toBe('false');
  });

  it("opens on the value's month with its day marked, Monday first", () => {
    monter({ initial: '20/11/2026' });
    const p = ouvrir();
    expect(p.classList.contains('kestor-cal-popover')).toBe(true);
    expect([mois(), annee()]).toEqual(['11', '2026']);
    const grille = p.querySelector('.kestor-cal-grille');
    const cases = Array.from(grille?.children ?? []).map((c) => c.textContent);
    expect(cases.slice(0, 7)).toEqual(['Lu', 'Ma', 'Me', 'Je', 'Ve', 'Sa', 'Di']);
    // 1 November 2026 is a Sunday: six empty cells before it.
    expect(cases.slice(7, 14)).toEqual(['', '', '', '', '', '', '1']);
    expect(cases.at(-1)).toBe('30');
    const marques = within(p)
      .getAllByRole('button')
      .filter((b) => b.getAttribute('aria-pressed') === 'true');
    expect(marques.map((b) => b.textContent)).toEqual(['20']);
  });

  it('opens on the current month when the value is not a valid date', () => {
    monter({ initial: '31/02/2026', maintenant: () => new Date(2031, 6, 14) });
    ouvrir();
    expect([mois(), annee()]).toEqual(['7', '2031']);
  });

  it('offers the twelve months and the years 1920 to 2050', () => {
    monter();
    ouvrir();
    const optionsMois = Array.from(screen.getByTestId<HTMLSelectElement>(`cal-mois-${CLE}`).options, (o) => o.text);
    expect(optionsMois).toEqual([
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
    ]);
    const annees = Array.from(screen.getByTestId<HTMLSelectElement>(`cal-annee-${CLE}`).options, (o) => Number(o.value));
    expect([annees.length, annees[0], annees.at(-1)]).toEqual([131, 1920, 2050]);
  });

  it('picks a day: sets the date, checks it and closes', () => {
    const { saisie, changements } = monter({ initial: '20/11/2026' });
    const p = ouvrir();
    fireEvent.change(screen.getByTestId(`cal-mois-${CLE}`), { target: { value: '2' } });
    fireEvent.change(screen.getByTestId(`cal-annee-${CLE}`), { target: { value: '2028' } });
    const jours = within(p).getAllByRole('button').filter((b) => b.classList.contains('kestor-cal-jour'));
    expect(jours).toHaveLength(29);
    fireEvent.click(within(p).getByRole('button', { name: '29' }));
    expect(saisie.value).toBe('29/02/2028');
    expect(changements.at(-1)).toBe('29/02/2028');
    expect(popover()).toBeNull();
    expect(erreur()).toBeNull();
  });

  it('moves by ten years without leaving 1920-2050', () => {
    monter({ initial: '01/06/1925' });
    ouvrir();
    const moins = screen.getByTestId<HTMLButtonElement>(`cal-decennie-moins-${CLE}`);
    const plus = screen.getByTestId<HTMLButtonElement>(`cal-decennie-plus-${CLE}`);
    expect([moins.title, plus.title]).toEqual(['Reculer de 10 ans', 'Avancer de 10 ans']);
    fireEvent.click(moins);
    expect(annee()).toBe('1920');
    expect(moins.disabled).toBe(true);
    fireEvent.click(plus);
    expect(annee()).toBe('1930');
    fireEvent.change(screen.getByTestId(`cal-annee-${CLE}`), { target: { value: '2045' } });
    fireEvent.click(plus);
    expect(annee()).toBe('2050');
    expect(plus.disabled).toBe(true);
  });

  it('shows a valid year outside the calendar range at the nearest bound', () => {
    monter({ initial: '10/10/1905' });
    ouvrir();
    expect([mois(), annee()]).toEqual(['10', '1920']);
  });

  it('"Aujourd\'hui" sets today and closes', () => {
    const { saisie } = monter({ initial: '20/11/2026', maintenant: () => new Date(2026, 2, 5, 23, 30) });
    const p = ouvrir();
    fireEvent.click(within(p).getByRole('button', { name: "Aujourd'hui" }));
    expect(saisie.value).toBe('05/03/2026');
    expect(popover()).toBeNull();
  });

  it('takes the system picker ISO result, converted and checked', () => {
    const { saisie } = monter({ initial: '20/11/2026' });
    const picker = screen.getByTestId<HTMLInputElement>(`datepicker-${CLE}`);
    expect(picker.type).toBe('date');
    expect(picker.value).toBe('2026-11-20');
    const p = ouvrir();
    const systeme = within(p).getByRole('button', { name: 'Système' });
    expect(systeme.title).toBe('Sélecteur système');
    fireEvent.click(systeme);
    fireEvent.change(picker, { target: { value: '2027-01-09' } });
    expect(saisie.value).toBe('09/01/2027');
    expect(popover()).toBeNull();
  });

  const fermetures: [string, () => void][] = [
    [
      'Fermer',
      () => {
        fireEvent.click(screen.getByRole('button', { name: 'Fermer' }));
      },
    ],
    [
      'Escape',
      () => {
        fireEvent.keyDown(document, { key: 'Escape' });
      },
    ],
    [
      'the back action',
      () => {
        void act(() => {
          window.dispatchEvent(new Event('kestor-back-cal'));
        });
      },
    ],
    [
      'a click outside',
      () => {
        fireEvent.pointerDown(document.body);
      },
    ],
    [
      'the toggle button',
      () => {
        fireEvent.click(screen.getByTestId(`calendrier-${CLE}`));
      },
    ],
  ];

  it.each(fermetures)('%s closes the pop-over without changing the value', (_nom, action) => {
    const { saisie, changements } = monter({ initial: '20/11/2026' });
    ouvrir();
    action();
    expect(popover()).toBeNull();
    expect(saisie.value).toBe('20/11/2026');
    expect(changements).toEqual([]);
  });

  it('stays open for clicks inside it and other keys', () => {
    monter({ initial: '20/11/2026' });
    const p = ouvrir();
    fireEvent.pointerDown(screen.getByTestId(`cal-mois-${CLE}`));
    fireEvent.keyDown(document, { key: 'Enter' });
    expect(popover()).toBe(p);
  });
});

describe('calendar placement', () => {
  it.each([
    ['stays under a field with room on its right', 20, 328, 1280, 0],
    ['moves left by what would pass the right edge', 180, 328, 360, -156],
    ['never starts left of the margin, even when wider than the window', 180, 400, 360, -172],
    ['moves right of a field that starts in the margin', 2, 300, 360, 6],
  ])('%s', (_nom, gauche, largeur, fenetre, attendu) => {
    expect(decalageCalendrier(gauche, largeur, fenetre)).toBe(attendu);
  });
});
