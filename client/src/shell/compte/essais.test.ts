import { afterEach, describe, expect, it, vi } from 'vitest';
import { attenteApresEchecs, CLE_ESSAIS_PIN, creerFreinEssais, lireEtatEssais, messageAttente } from './essais';

const T0 = Date.UTC(2026, 10, 28, 5, 30);

afterEach(() => {
  vi.unstubAllGlobals();
  localStorage.clear();
});

function freinALHeure() {
  const horloge = { ms: T0 };
  return { horloge, frein: creerFreinEssais(() => horloge.ms) };
}

describe('wait after consecutive wrong PINs', () => {
  // Failure number → the wait it imposes before the next try.
  it.each([
    [1, 0],
    [2, 0],
    [3, 0],
    [4, 0],
    [5, 0],
    [6, 1000],
    [7, 2000],
    [8, 3000],
    [14, 9000],
    [15, 10_000],
    [16, 10_000],
    [100, 10_000],
  ])('failure %i → %i ms', (n, attendu) => {
    expect(attenteApresEchecs(n)).toBe(attendu);
    const { frein } = freinALHeure();
    for (let i = 1; i < n; i++) frein.echec();
    expect(frein.echec()).toBe(attendu);
    expect(frein.attente()).toBe(attendu);
    expect(frein.etat()).toEqual({ echecs: n, bloqueJusqua: attendu === 0 ? 0 : T0 + attendu });
  });

  it('counts down with the clock and lets the next try go at the end', () => {
    const { horloge, frein } = freinALHeure();
    for (let i = 0; i < 7; i++) frein.echec();
    expect(frein.attente()).toBe(2000);
    horloge.ms += 1500;
    expect(frein.attente()).toBe(500);
    horloge.ms += 500;
    expect(frein.attente()).toBe(0);
    // The count stays: the next wrong PIN waits longer.
    expect(frein.echec()).toBe(3000);
  });

  it.each([
    [3000, "Trop d'essais incorrects. Nouvel essai possible dans 3 s."],
    [2001, "Trop d'essais incorrects. Nouvel essai possible dans 3 s."],
    [2000, "Trop d'essais incorrects. Nouvel essai possible dans 2 s."],
    [1, "Trop d'essais incorrects. Nouvel essai possible dans 1 s."],
  ])('%i ms left is shown as %j', (ms, texte) => {
    expect(messageAttente(ms)).toBe(texte);
  });
});

describe('reset', () => {
  it('a correct PIN resets the count and removes the stored state', () => {
    const { frein } = freinALHeure();
    for (let i = 0; i < 8; i++) frein.echec();
    expect(localStorage.getItem(CLE_ESSAIS_PIN)).not.toBeNull();
    frein.reussite();
    expect(frein.etat()).toEqual({ echecs: 0, bloqueJusqua: 0 });
    expect(frein.attente()).toBe(0);
    expect(localStorage.getItem(CLE_ESSAIS_PIN)).toBeNull();
    // Five free failures again.
    for (let i = 0; i < 5; i++) expect(frein.echec()).toBe(0);
    expect(frein.echec()).toBe(1000);
  });
});

describe('stored state', () => {
  it('is what a new brake (a reloaded page) starts from', () => {
    const { horloge, frein } = freinALHeure();
    for (let i = 0; i < 6; i++) frein.echec();
    horloge.ms += 400;
    const apresRechargement = creerFreinEssais(() => horloge.ms);
    expect(apresRechargement.attente()).toBe(600);
    expect(apresRechargement.etat().echecs).toBe(6);
    expect(apresRechargement.echec()).toBe(2000);
  });

  it('is read from its key', () => {
    localStorage.setItem(CLE_ESSAIS_PIN, JSON.stringify({ echecs: 9, bloqueJusqua: T0 + 2500 }));
    const { frein } = freinALHeure();
    expect(frein.attente()).toBe(2500);
    expect(frein.echec()).toBe(5000);
    expect(JSON.parse(localStorage.getItem(CLE_ESSAIS_PIN) ?? '')).toEqual({ echecs: 10, bloqueJusqua: T0 + 5000 });
  });

  it('never makes a wait longer than the count justifies (clock set back, instant far ahead)', () => {
    localStorage.setItem(CLE_ESSAIS_PIN, JSON.stringify({ echecs: 7, bloqueJusqua: T0 + 3_600_000 }));
    const { horloge, frein } = freinALHeure();
    expect(frein.attente()).toBe(2000);
    // The end was moved, so the countdown runs instead of staying at 2 s.
    horloge.ms += 2000;
    expect(frein.attente()).toBe(0);
  });

  it.each(['', '{', 'null', '7', '[]', '{"echecs":"7","bloqueJusqua":0}', '{"echecs":-1,"bloqueJusqua":0}', '{"echecs":2.5,"bloqueJusqua":0}', '{"echecs":7}'])(
    'an unreadable stored text %j counts as no failure',
    (brut) => {
      expect(lireEtatEssais(brut)).toBeNull();
      localStorage.setItem(CLE_ESSAIS_PIN, brut);
      const { frein } = freinALHeure();
      expect(frein.attente()).toBe(0);
      expect(frein.etat()).toEqual({ echecs: 0, bloqueJusqua: 0 });
    },
  );
});

describe('storage refused', () => {
  const refus = () => {
    throw new Error('SecurityError');
  };

  it('never throws and keeps the brake in memory', () => {
    vi.stubGlobal('localStorage', { getItem: refus, setItem: refus, removeItem: refus });
    const { horloge, frein } = freinALHeure();
    expect(() => {
      for (let i = 0; i < 5; i++) expect(frein.echec()).toBe(0);
    }).not.toThrow();
    expect(frein.echec()).toBe(1000);
    expect(frein.attente()).toBe(1000);
    horloge.ms += 1000;
    expect(frein.attente()).toBe(0);
    expect(frein.echec()).toBe(2000);
    frein.reussite();
    expect(frein.etat()).toEqual({ echecs: 0, bloqueJusqua: 0 });
    frein.echec();
    // Nothing reached the real storage.
    vi.unstubAllGlobals();
    expect(localStorage.getItem(CLE_ESSAIS_PIN)).toBeNull();
  });

  it('never throws when the storage itself cannot be reached', () => {
    const origine = Object.getOwnPropertyDescriptor(window, 'localStorage');
    Object.defineProperty(window, 'localStorage', { configurable: true, get: refus });
    try {
      const { frein } = freinALHeure();
      for (let i = 0; i < 6; i++) frein.echec();
      expect(frein.attente()).toBe(1000);
      frein.reussite();
      expect(frein.attente()).toBe(0);
    } finally {
      if (origine !== undefined) Object.defineProperty(window, 'localStorage', origine);
    }
  });

  it('keeps the stronger count when writes are refused but reads work', () => {
    localStorage.setItem(CLE_ESSAIS_PIN, JSON.stringify({ echecs: 2, bloqueJusqua: 0 }));
    const lecture = localStorage.getItem.bind(localStorage);
    vi.stubGlobal('localStorage', { getItem: lecture, setItem: refus, removeItem: refus });
    const { frein } = freinALHeure();
    for (let i = 0; i < 3; i++) frein.echec();
    // The stored text still says 2; memory says 5, and the sixth waits.
    expect(frein.echec()).toBe(1000);
    expect(frein.etat().echecs).toBe(6);
    expect(lecture(CLE_ESSAIS_PIN)).toBe('{"echecs":2,"bloqueJusqua":0}');
  });
});
