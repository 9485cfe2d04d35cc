import { act, cleanup, render } from '@testing-library/preact';
import { afterEach, beforeEach, expect, it, vi } from 'vitest';
import type { ConflitSync } from '../../backup/conflits';
import { profilDefaut } from '../../records/profil';
import { sauverEnregistrement } from '../../records/store';
import { baseDeTest, type BaseDeTest } from '../../records/testBase';
import { usePartageProprietaire, type PartageProprietaire } from './usePartage';

// A host whose server runs and answers each pull with the next prepared queue.
let reponses: unknown[][];
let b: BaseDeTest;
let partage: PartageProprietaire;
let recus: ConflitSync[];

beforeEach(async () => {
  b = await baseDeTest();
  reponses = [];
  recus = [];
  const invoke = (cmd: string): Promise<unknown> => {
    if (cmd === 'etat_serveur_wifi') {
      return Promise.resolve(JSON.stringify({ actif: true, ip: '192.168.1.20', port: 47820, url_base: 'http://192.168.1.20:47820', sessions: [], revision: 1 }));
    }
    if (cmd === 'tirer_mutations_wifi') return Promise.resolve(JSON.stringify({ mutations: reponses.shift() ?? [], sessions: [], revision: 1 }));
    if (cmd === 'maj_snapshot_wifi') return Promise.resolve(JSON.stringify({ ok: true, revision: 1 }));
    return Promise.reject(new Error(`commande inattendue ${cmd}`));
  };
  vi.stubGlobal('kestor', { invoke });
  // The timer stays still: the test runs each cycle itself.
  vi.useFakeTimers({ toFake: ['setInterval', 'clearInterval'] });
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

function Sonde() {
  partage = usePartageProprietaire({
    ctx: b.ctx,
    profil: profilDefaut(),
    modeCollaborateur: false,
    onDonnees: () => undefined,
    onConflits: (c) => {
      recus.push(...c);
    },
  });
  return null;
}

/** One whole pull cycle, as a tick of the timer runs it. */
async function cycle(): Promise<void> {
  await act(() => partage.tirer());
}

it('a collaborator’s delete of a record changed here since the previous pull reaches the conflict dialog', async () => {
  render(<Sonde />);
  await vi.waitFor(() => {
    expect(partage.statut.actif).toBe(true);
  });
  await sauverEnregistrement(b.ctx, 'ventes_avicoles', { id: 'avant' }, 'proprietaire');
  b.horloge.ms += 1000;
  await cycle();
  // Changed after that pull started: the collaborator's delete cannot be proven later.
  b.horloge.ms += 1000;
  await sauverEnregistrement(b.ctx, 'ventes_avicoles', { id: 'apres' }, 'proprietaire');
  reponses.push(
    ['avant', 'apres'].map((id) => ({ op_uuid: `op-${id}`, type: 'delete', table: 'ventes_avicoles', id, utilisateur: 'awa' })),
  );
  await cycle();

  expect(recus.map((c) => [c.id, c.source, c.suppression?.deleted_by])).toEqual([['apres', 'wifi', 'awa']]);
  expect((await b.ctx.db.table('ventes_avicoles').toArray()).map((e: { id: string }) => e.id)).toEqual(['apres']);
});
