import { act, cleanup, render } from '@testing-library/preact';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installerHote, retirerHote, type FauxInvoke } from '../../host/testHote';
import { profilDefaut } from '../../records/profil';
import { baseDeTest, type BaseDeTest } from '../../records/testBase';
import { CARACTERES_PAR_PARTIE } from './commandes';
import { usePartageProprietaire, type PartageProprietaire } from './usePartage';

// A farm whose snapshot takes three parts, and a change counter moved by hand.
const donnees = vi.hoisted(() => ({ snapshot: '', generation: 0 }));
vi.mock('./snapshot', () => ({ construireSnapshotEnMorceaux: () => Promise.resolve([donnees.snapshot]) }));
vi.mock('./changements', () => ({ generationSnapshot: () => donnees.generation }));

const STATUT = JSON.stringify({ actif: true, ip: '192.168.1.20', port: 47820, url_base: 'http://192.168.1.20:47820', sessions: [], revision: 2 });

let b: BaseDeTest;
let partage: PartageProprietaire;
let faux: FauxInvoke;
/** When set, the host refuses that part of every deposit (counted from 1). */
let partieRefusee: number | null;
let parties: string[];
/** When set, the next push's answer waits for the test. */
let retenir: ((liberer: () => void) => void) | null;
/** When set, the host refuses every snapshot push with this text. */
let refusPoussee: string | null;
/** The status the start answers: by default the revision moved, as when the snapshot was taken. */
let statutDemarrage: string;

beforeEach(async () => {
  b = await baseDeTest();
  donnees.snapshot = `{"tables":{"ventes_avicoles":[${'"Boutique Kanté",'.repeat(Math.ceil((2.5 * CARACTERES_PAR_PARTIE) / 16))}"fin"]}}`;
  donnees.generation = 0;
  partieRefusee = null;
  parties = [];
  retenir = null;
  refusPoussee = null;
  statutDemarrage = STATUT;
  faux = installerHote((cmd, args) => {
    switch (cmd) {
      case 'etat_serveur_wifi':
        return Promise.resolve(JSON.stringify({ actif: false, ip: '127.0.0.1', port: 47820, url_base: '', sessions: [], revision: 1 }));
      case 'debuter_depot_wifi':
        parties = [];
        return Promise.resolve('depot-1');
      case 'ajouter_depot_wifi':
        parties.push((args as { texte: string }).texte);
        if (parties.length === partieRefusee) return Promise.reject(new Error('Morceau de snapshot trop volumineux (4 Mio au plus).'));
        return Promise.resolve(null);
      case 'abandonner_depot_wifi':
        return Promise.resolve(null);
      case 'demarrer_serveur_wifi_depot':
        return Promise.resolve(statutDemarrage);
      case 'arreter_serveur_wifi':
        return Promise.resolve(JSON.stringify({ ok: true }));
      case 'maj_snapshot_wifi_depot': {
        if (refusPoussee !== null) return Promise.reject(new Error(refusPoussee));
        const reponse = JSON.stringify({ ok: true, revision: 3 });
        const retenue = retenir;
        retenir = null;
        if (retenue === null) return Promise.resolve(reponse);
        return new Promise((fin) => {
          retenue(() => {
            fin(reponse);
          });
        });
      }
      default:
        return Promise.reject(new Error(`commande inattendue ${cmd}`));
    }
  });
});

afterEach(() => {
  cleanup();
  retirerHote();
});

function Sonde() {
  partage = usePartageProprietaire({ ctx: b.ctx, profil: profilDefaut(), modeCollaborateur: false, onDonnees: () => undefined });
  return null;
}

/** The switch's message (act itself gives back nothing). */
async function basculer(): Promise<{ texte: string; erreur: boolean }> {
  let message = { texte: '', erreur: true };
  await act(async () => {
    message = await partage.basculer('Patron');
  });
  return message;
}

const commandes = () => faux.mock.calls.map(([cmd]) => cmd);

async function journal(): Promise<string[]> {
  return (await b.ctx.db.journal.toArray()).map((e) => e.action);
}

describe('sharing with a snapshot of several parts', () => {
  it('a refused part: the switch reports the host’s text, stays off, journals no start, and a new try works', async () => {
    render(<Sonde />);
    partieRefusee = 2;
    const echec = await basculer();
    expect(echec).toEqual({
      texte: 'Impossible de basculer le serveur Wi-Fi local : Morceau de snapshot trop volumineux (4 Mio au plus).',
      erreur: true,
    });
    expect(partage.statut.actif).toBe(false);
    expect(commandes()).toContain('abandonner_depot_wifi');
    expect(commandes()).not.toContain('demarrer_serveur_wifi_depot');
    expect(await journal()).not.toContain('DEMARRAGE_WIFI_LOCAL');

    partieRefusee = null;
    const reussite = await basculer();
    expect(reussite.erreur).toBe(false);
    expect(reussite.texte).toContain('Partage Wi-Fi local actif sur http://192.168.1.20:47820.');
    expect(parties).toHaveLength(3);
    expect(parties.join('')).toBe(donnees.snapshot);
    expect(partage.statut.actif).toBe(true);
    expect(await journal()).toContain('DEMARRAGE_WIFI_LOCAL');
  });

  it('a push with a refused part is not taken as done: the next push sends the snapshot again', async () => {
    render(<Sonde />);
    await basculer();
    expect(partage.statut.actif).toBe(true);

    donnees.generation = 1;
    partieRefusee = 3;
    await expect(partage.pousser()).rejects.toThrow('Morceau de snapshot trop volumineux (4 Mio au plus).');
    expect(commandes().at(-1)).toBe('abandonner_depot_wifi');

    partieRefusee = null;
    await partage.pousser();
    expect(commandes().at(-1)).toBe('maj_snapshot_wifi_depot');
    expect(parties.join('')).toBe(donnees.snapshot);

    // Pushed: nothing changed since, nothing sent.
    const appels = faux.mock.calls.length;
    await partage.pousser();
    expect(faux.mock.calls.length).toBe(appels);
  });

  it('a push asked while another runs waits for it, so the newest data reach the server last', async () => {
    render(<Sonde />);
    await basculer();
    const depots = () => commandes().filter((c) => c === 'debuter_depot_wifi').length;
    expect(depots()).toBe(1);

    // A cycle's push is under way with the data before a revocation…
    let liberer: () => void = () => undefined;
    retenir = (l) => {
      liberer = l;
    };
    donnees.generation = 1;
    const ancienne = partage.pousser();
    await vi.waitFor(() => {
      expect(commandes().at(-1)).toBe('maj_snapshot_wifi_depot');
    });
    // …when the revocation asks for its own.
    const avant = donnees.snapshot;
    donnees.snapshot = avant.replace('"fin"', '"révoqué"');
    donnees.generation = 2;
    const nouvelle = partage.pousser();
    await new Promise((r) => setTimeout(r, 50));
    expect(depots()).toBe(2);

    liberer();
    await ancienne;
    await nouvelle;
    expect(depots()).toBe(3);
    expect(commandes().at(-1)).toBe('maj_snapshot_wifi_depot');
    expect(parties.join('')).toBe(donnees.snapshot);
  });
});

describe('a snapshot the server does not take', () => {
  const REFUS = 'Snapshot JSON invalide : [json.exception.parse_error.101] invalid string: surrogate U+D800..U+DBFF must be followed by U+DC00..U+DFFF';

  it('at the start: the switch says why, stops the server it started, stays off and journals no start', async () => {
    render(<Sonde />);
    // The start command skips a snapshot it cannot read and answers as usual; the revision did not move.
    statutDemarrage = STATUT.replace('"revision":2', '"revision":1');
    refusPoussee = REFUS;
    expect(await basculer()).toEqual({ texte: `Impossible de basculer le serveur Wi-Fi local : ${REFUS}`, erreur: true });
    expect(partage.statut.actif).toBe(false);
    expect(commandes().slice(-3)).toEqual(['maj_snapshot_wifi_depot', 'abandonner_depot_wifi', 'arreter_serveur_wifi']);
    expect(await journal()).not.toContain('DEMARRAGE_WIFI_LOCAL');

    // Readable again: the revision still did not move, and the push that checks it is taken.
    refusPoussee = null;
    expect((await basculer()).erreur).toBe(false);
    expect(partage.statut.actif).toBe(true);
    expect(partage.erreurPoussee).toBeNull();
    expect(await journal()).toContain('DEMARRAGE_WIFI_LOCAL');
  });

  it('a start whose revision moved took the snapshot: nothing is sent twice', async () => {
    render(<Sonde />);
    expect((await basculer()).erreur).toBe(false);
    expect(commandes().filter((c) => c === 'debuter_depot_wifi')).toHaveLength(1);
    expect(commandes()).not.toContain('maj_snapshot_wifi_depot');
  });

  it('later: a refused push is shown until a push is taken again', async () => {
    render(<Sonde />);
    await basculer();
    donnees.generation = 1;
    refusPoussee = 'Snapshot JSON invalide : imbrication de plus de 64 niveaux.';
    await act(async () => {
      await expect(partage.pousser()).rejects.toThrow('imbrication');
    });
    expect(partage.erreurPoussee).toBe(
      'Vos collaborateurs ne reçoivent plus vos derniers changements : le serveur Wi-Fi local a refusé les données de cet appareil (Snapshot JSON invalide : imbrication de plus de 64 niveaux).',
    );
    expect(partage.statut.actif).toBe(true);

    refusPoussee = null;
    await act(async () => {
      await partage.pousser();
    });
    expect(partage.erreurPoussee).toBeNull();
  });
});
