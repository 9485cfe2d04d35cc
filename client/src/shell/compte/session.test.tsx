import { act, cleanup, fireEvent, render } from '@testing-library/preact';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  CLE_MARQUEUR_SESSION,
  creerMinuterie,
  ecrireMarqueurSession,
  lireMarqueurSession,
  RAISON_ARRIERE_PLAN,
  RAISON_INACTIVITE,
  RAISON_MANUELLE,
  useVerrouillageAuto,
  verrouillerSession,
  type MotifVerrouillage,
} from './session';

const MIN = 60_000;

afterEach(() => {
  cleanup();
  sessionStorage.clear();
  vi.useRealTimers();
});

type Etape =
  | { attendre: number }
  | { activite: true }
  | { masquer: true }
  | { verifier: MotifVerrouillage | null }
  | { afficher: MotifVerrouillage | null };

// Each case drives the two rules with a hand-moved clock; every `verifier`
// and `afficher` step states what the rules must answer at that moment.
const CAS: [string, Etape[]][] = [
  ['no input for 14 min 59 s: still open', [{ attendre: 15 * MIN - 1000 }, { verifier: null }]],
  ['no input for exactly 15 min: locks', [{ attendre: 15 * MIN }, { verifier: 'inactivite' }]],
  [
    'a press restarts the 15 minutes',
    [{ attendre: 14 * MIN }, { activite: true }, { attendre: 14 * MIN }, { verifier: null }, { attendre: MIN }, { verifier: 'inactivite' }],
  ],
  ['15 min hidden: locks on return', [{ masquer: true }, { attendre: 15 * MIN }, { afficher: 'arriere-plan' }]],
  ['14 min hidden: open on return', [{ masquer: true }, { attendre: 14 * MIN }, { afficher: null }]],
  ['visible without having been hidden: nothing', [{ attendre: 20 * MIN }, { afficher: null }]],
  [
    'a short absence is forgotten, not added to the next one',
    [{ masquer: true }, { attendre: 10 * MIN }, { afficher: null }, { activite: true }, { masquer: true }, { attendre: 10 * MIN }, { afficher: null }],
  ],
  [
    'time hidden does not move the activity clock: the next check may lock',
    [{ attendre: 5 * MIN }, { masquer: true }, { attendre: 10 * MIN }, { afficher: null }, { verifier: 'inactivite' }],
  ],
];

describe('auto-lock rules', () => {
  it.each(CAS)('%s', (_nom, etapes) => {
    const horloge = { ms: 1_000_000 };
    const minuterie = creerMinuterie(() => horloge.ms);
    for (const etape of etapes) {
      if ('attendre' in etape) horloge.ms += etape.attendre;
      else if ('activite' in etape) minuterie.activite();
      else if ('masquer' in etape) minuterie.masquer();
      else if ('verifier' in etape) expect(minuterie.verifier()).toBe(etape.verifier);
      else expect(minuterie.afficher()).toBe(etape.afficher);
    }
  });

  it('takes another limit (collaborator mode: 5 minutes)', () => {
    const horloge = { ms: 0 };
    const minuterie = creerMinuterie(() => horloge.ms, 5 * MIN);
    horloge.ms = 5 * MIN;
    expect(minuterie.verifier()).toBe('inactivite');
  });
});

describe('sign-in marker', () => {
  it('is written, read and removed by a lock by hand, which gives its reason', () => {
    ecrireMarqueurSession('id-1');
    expect(sessionStorage.getItem(CLE_MARQUEUR_SESSION)).toBe('id-1');
    expect(lireMarqueurSession()).toBe('id-1');
    expect(verrouillerSession()).toBe(RAISON_MANUELLE);
    expect(lireMarqueurSession()).toBeNull();
  });

  it('ignores a storage that refuses access', () => {
    const refus = () => {
      throw new DOMException('refusé', 'SecurityError');
    };
    vi.stubGlobal('sessionStorage', { getItem: refus, setItem: refus, removeItem: refus });
    try {
      expect(() => {
        ecrireMarqueurSession('id-1');
      }).not.toThrow();
      expect(lireMarqueurSession()).toBeNull();
      expect(verrouillerSession()).toBe(RAISON_MANUELLE);
    } finally {
      vi.unstubAllGlobals();
    }
  });
});

describe('useVerrouillageAuto', () => {
  let verrous: string[];
  beforeEach(() => {
    vi.useFakeTimers({ now: Date.parse('2026-11-28T08:00:00.000Z') });
    verrous = [];
    ecrireMarqueurSession('id-1');
  });

  function Sonde({ arme, cle }: { arme: boolean; cle?: string }) {
    useVerrouillageAuto({ arme, cle, onVerrouiller: (raison) => verrous.push(raison) });
    return null;
  }

  function avancer(ms: number) {
    void act(() => {
      vi.advanceTimersByTime(ms);
    });
  }

  function changerVisibilite(etat: 'hidden' | 'visible') {
    Object.defineProperty(document, 'visibilityState', { value: etat, configurable: true });
    document.dispatchEvent(new Event('visibilitychange'));
  }

  it('locks on the first 15-second tick at or after 15 minutes without input, once, and removes the marker', () => {
    render(<Sonde arme />);
    avancer(10 * MIN);
    fireEvent.keyDown(window, { key: 'a' });
    avancer(15 * MIN - 15_000);
    expect(verrous).toEqual([]);
    expect(lireMarqueurSession()).toBe('id-1');
    avancer(15_000);
    expect(verrous).toEqual([RAISON_INACTIVITE]);
    expect(lireMarqueurSession()).toBeNull();
    avancer(30 * MIN);
    expect(verrous).toHaveLength(1);
  });

  it('counts a pointer press as input', () => {
    render(<Sonde arme />);
    avancer(14 * MIN);
    fireEvent.pointerDown(document.body);
    avancer(14 * MIN);
    expect(verrous).toEqual([]);
  });

  it('locks on return after 15 minutes in the background', () => {
    render(<Sonde arme />);
    changerVisibilite('hidden');
    // Move the clock without running the 15-second ticks, so that only the
    // visibility rule can lock.
    vi.setSystemTime(Date.now() + 15 * MIN);
    changerVisibilite('visible');
    expect(verrous).toEqual([RAISON_ARRIERE_PLAN]);
  });

  it('does nothing while disarmed, and re-arming restarts the activity clock', () => {
    const { rerender } = render(<Sonde arme={false} />);
    avancer(20 * MIN);
    expect(verrous).toEqual([]);
    rerender(<Sonde arme cle="id-1" />);
    avancer(10 * MIN);
    rerender(<Sonde arme cle="id-2" />);
    avancer(10 * MIN);
    expect(verrous).toEqual([]);
  });
});
