import { act, cleanup, render } from '@testing-library/preact';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { profilDefaut, type ProfilOrganisation } from '../../records/profil';
import { sauverEnregistrement } from '../../records/store';
import { baseDeTest, type BaseDeTest } from '../../records/testBase';
import { DELAI_POUSSEE_MS, PERIODE_TIRAGE_MS, usePartageProprietaire, type PartageProprietaire } from './usePartage';

// A host whose server runs; each pull waits for the test to answer it.
let pulls: ((texte: string) => void)[];
let poussees: string[];
let b: BaseDeTest;
let partage: PartageProprietaire;
let rendus = 0;

const VIDE = JSON.stringify({ mutations: [], sessions: [], revision: 1 });

beforeEach(async () => {
  b = await baseDeTest();
  pulls = [];
  poussees = [];
  const invoke = (cmd: string, args?: { snapshotJson?: string }): Promise<unknown> => {
    if (cmd === 'etat_serveur_wifi') {
      return Promise.resolve(JSON.stringify({ actif: true, ip: '192.168.1.20', port: 47820, url_base: 'http://192.168.1.20:47820', sessions: [], revision: 1 }));
    }
    if (cmd === 'tirer_mutations_wifi') {
      return new Promise((fin) => {
        pulls.push(fin);
      });
    }
    if (cmd === 'maj_snapshot_wifi') {
      poussees.push(args?.snapshotJson ?? '');
      return Promise.resolve(JSON.stringify({ ok: true, revision: 1 }));
    }
    return Promise.reject(new Error(`commande inattendue ${cmd}`));
  };
  vi.stubGlobal('kestor', { invoke });
  // Only the cycle's timer is driven by hand; the database keeps its own.
  vi.useFakeTimers({ toFake: ['setInterval', 'clearInterval'] });
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

function Sonde({ profil }: { profil: ProfilOrganisation }) {
  partage = usePartageProprietaire({ ctx: b.ctx, profil, modeCollaborateur: false, onDonnees: () => undefined });
  rendus += 1;
  return null;
}

async function avancer(ms: number): Promise<void> {
  await act(() => {
    vi.advanceTimersByTime(ms);
  });
}

/** Lets the pending work (database reads and writes, the pull's answer) run on real time. */
async function laisserFinir(): Promise<void> {
  await act(() => new Promise((r) => setTimeout(r, 150)));
}

/** The number of pulls asked of the host once the cycle had time to reach the host. */
async function tirages(): Promise<number> {
  await laisserFinir();
  return pulls.length;
}

async function demarrer(profil = profilDefaut()): Promise<(p: ProfilOrganisation) => void> {
  const vue = render(<Sonde profil={profil} />);
  // The start-up status read finds the server running and arms the timer.
  await vi.waitFor(() => {
    expect(partage.statut.actif).toBe(true);
  });
  return (p) => {
    vue.rerender(<Sonde profil={p} />);
  };
}

describe('the owner’s pull cycle', () => {
  it('never starts a pull while the previous one is still running', async () => {
    await demarrer();
    await avancer(PERIODE_TIRAGE_MS);
    expect(await tirages()).toBe(1);
    // A slow host: three more ticks and a direct call while the first pull is unanswered.
    await avancer(3 * PERIODE_TIRAGE_MS);
    await partage.tirer();
    expect(await tirages()).toBe(1);
    // The answer changes nothing on screen: the frame is not rendered again for it.
    const avant = rendus;
    pulls[0]?.(VIDE);
    await laisserFinir();
    expect(rendus).toBe(avant);
    await avancer(PERIODE_TIRAGE_MS);
    expect(await tirages()).toBe(2);
    pulls[1]?.(JSON.stringify({ mutations: [], sessions: [], revision: 2 }));
    await laisserFinir();
    expect(partage.statut.revision).toBe(2);
  });

  it('pushes a burst of changes made here once, soon after the last, without waiting for a pull', async () => {
    await demarrer();
    for (const id of ['v1', 'v2', 'v3']) await sauverEnregistrement(b.ctx, 'ventes_avicoles', { id, nom_client: id }, 'chef');
    await act(() => new Promise((r) => setTimeout(r, DELAI_POUSSEE_MS + 200)));
    expect(pulls).toHaveLength(0);
    expect(poussees).toHaveLength(1);
    const tables = (JSON.parse(poussees[0] ?? '{}') as { tables: Record<string, { id: string }[]> }).tables;
    expect(tables.ventes_avicoles?.map((e) => e.id)).toEqual(['v1', 'v2', 'v3']);
    // Nothing changed since: nothing more goes.
    await act(() => new Promise((r) => setTimeout(r, DELAI_POUSSEE_MS + 200)));
    expect(poussees).toHaveLength(1);
  });

  it('restarts its timer on a saved profile, not when the profile being typed changes', async () => {
    const changerProfil = await demarrer();
    await avancer(PERIODE_TIRAGE_MS - 500);
    // Keystrokes in the identity card: the tick keeps its time.
    changerProfil({ ...profilDefaut(), nomOrganisme: 'Ferme A' });
    changerProfil({ ...profilDefaut(), nomOrganisme: 'Ferme Av' });
    await avancer(500);
    expect(await tirages()).toBe(1);
    pulls[0]?.(VIDE);
    await laisserFinir();

    await avancer(PERIODE_TIRAGE_MS - 500);
    // Saved: one pull at once, and the next tick a whole period later.
    await act(() => {
      partage.relancer();
    });
    expect(await tirages()).toBe(2);
    pulls[1]?.(VIDE);
    await laisserFinir();
    await avancer(PERIODE_TIRAGE_MS - 1);
    expect(await tirages()).toBe(2);
    await avancer(1);
    expect(await tirages()).toBe(3);
  });
});
