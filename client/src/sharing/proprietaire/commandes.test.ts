import { afterEach, describe, expect, it } from 'vitest';
import { installerHote, retirerHote } from '../../host/testHote';
import { CARACTERES_PAR_PARTIE, demarrerPartage, pousserSnapshot } from './commandes';

const STATUT = JSON.stringify({ actif: true, ip: '192.168.1.20', port: 47821, url_base: 'http://192.168.1.20:47821', sessions: [], revision: 2 });
const ACQUIT = JSON.stringify({ ok: true, revision: 7 });

interface Appel {
  cmd: string;
  args: Record<string, unknown>;
}

/**
 * A host that keeps every call; `echec` names the call (command and, for
 * parts, its rank from 1) that fails with the host's text.
 */
function hote(echec?: { cmd: string; rang?: number; texte: string }, abandonRefuse = false) {
  const appels: Appel[] = [];
  let parties = 0;
  const faux = installerHote((cmd, args) => {
    appels.push({ cmd, args: args as Record<string, unknown> });
    if (cmd === 'ajouter_depot_wifi') parties += 1;
    if (echec !== undefined && echec.cmd === cmd && (echec.rang === undefined || echec.rang === parties)) {
      return Promise.reject(new Error(echec.texte));
    }
    switch (cmd) {
      case 'debuter_depot_wifi':
        return Promise.resolve('d3p07');
      case 'ajouter_depot_wifi':
        return Promise.resolve(null);
      case 'abandonner_depot_wifi':
        return abandonRefuse ? Promise.reject(new Error('abandon impossible')) : Promise.resolve(null);
      case 'demarrer_serveur_wifi':
      case 'demarrer_serveur_wifi_depot':
        return Promise.resolve(STATUT);
      case 'maj_snapshot_wifi':
      case 'maj_snapshot_wifi_depot':
        return Promise.resolve(ACQUIT);
      default:
        return Promise.reject(new Error(`commande inattendue ${cmd}`));
    }
  });
  return {
    faux,
    appels,
    commandes: () => appels.map((a) => a.cmd),
    parties: () => appels.filter((a) => a.cmd === 'ajouter_depot_wifi').map((a) => a.args.texte as string),
  };
}

/** Snapshot-like text with accents, and a character outside the BMP astride each part boundary it reaches. */
function texte(longueur: number, taille: number): string {
  let t = '{"tables":{"ventes_avicoles":[';
  while (t.length < longueur) {
    const enregistrement = `${JSON.stringify({ id: `v${t.length}`, nom_client: 'Boutique Kanté — Élevage' })},`;
    const jusquAuBord = taille - (t.length % taille);
    t += enregistrement.length < jusquAuBord ? enregistrement : `${'x'.repeat(jusquAuBord - 1)}🐔`;
  }
  return `${t}{"id":"fin"}]}}`;
}

afterEach(() => {
  retirerHote();
});

describe('a large snapshot reaches the host in parts', () => {
  const TAILLE = 1000;

  it.each([
    ['the start', () => demarrerPartage(texte(4500, TAILLE), 0, TAILLE), 'demarrer_serveur_wifi_depot', { port: 0, depot: 'd3p07' }],
    ['a push', () => pousserSnapshot(texte(4500, TAILLE), TAILLE), 'maj_snapshot_wifi_depot', { depot: 'd3p07' }],
  ])('%s: parts in order, joined exactly, cut between characters, then the deposit used', async (_nom, appeler, commande, argsFinaux) => {
    const h = hote();
    const attendu = texte(4500, TAILLE);
    const resultat = await appeler();
    const parties = h.parties();
    expect(h.commandes()).toEqual(['debuter_depot_wifi', ...parties.map(() => 'ajouter_depot_wifi'), commande]);
    expect(parties.join('')).toBe(attendu);
    expect(parties.length).toBeGreaterThanOrEqual(5);
    for (const partie of parties) {
      expect(partie.length).toBeLessThanOrEqual(TAILLE);
      // No lone half of a pair at either end: the host could not read it.
      expect(partie).not.toMatch(/^[\uDC00-\uDFFF]|[\uD800-\uDBFF]$/);
    }
    // The first boundary fell inside a pair: that part ends one unit early.
    expect(parties[0]).toHaveLength(TAILLE - 1);
    expect(h.appels.filter((a) => a.cmd === 'ajouter_depot_wifi').every((a) => a.args.id === 'd3p07')).toBe(true);
    expect(h.appels.at(-1)?.args).toEqual(argsFinaux);
    expect(resultat).toEqual(commande.startsWith('demarrer') ? expect.objectContaining({ actif: true, port: 47821, revision: 2 }) : { ok: true, revision: 7 });
  });

  it('a snapshot given as pieces: whole pieces gathered into full parts, a piece longer than a part cut', async () => {
    const h = hote();
    // Record by record, with one piece of more than two parts in the middle.
    const morceaux = texte(3000, TAILLE).split(/(?<=\},)/);
    morceaux.splice(5, 0, `"${'z'.repeat(2 * TAILLE + 16)}🐔",`);
    expect(await pousserSnapshot(morceaux, TAILLE)).toEqual({ ok: true, revision: 7 });
    const parties = h.parties();
    expect(parties.join('')).toBe(morceaux.join(''));
    for (const [i, partie] of parties.entries()) {
      expect(partie.length).toBeLessThanOrEqual(TAILLE);
      expect(partie).not.toMatch(/^[\uDC00-\uDFFF]|[\uD800-\uDBFF]$/);
      // A part ends where the next piece would not fit, or inside a piece too long for one.
      const suivante = parties[i + 1];
      if (suivante !== undefined) expect(partie.length + (suivante.match(/^.*?\},|^.+$/su)?.[0].length ?? 0)).toBeGreaterThan(TAILLE);
    }
    // Pieces small enough for one call still make one call.
    const petit = texte(900, TAILLE);
    await pousserSnapshot(petit.split(/(?<=,)/), TAILLE);
    expect(h.appels.at(-1)).toEqual({ cmd: 'maj_snapshot_wifi', args: { snapshotJson: petit } });
  });

  it('keeps the one-call commands for a snapshot of one part', async () => {
    const h = hote();
    const petit = texte(900, TAILLE);
    await demarrerPartage(petit, 0, TAILLE);
    await pousserSnapshot(petit, TAILLE);
    expect(h.appels).toEqual([
      { cmd: 'demarrer_serveur_wifi', args: { port: 0, snapshotJson: petit } },
      { cmd: 'maj_snapshot_wifi', args: { snapshotJson: petit } },
    ]);
  });

  it('a part of one character still moves past a character outside the BMP', async () => {
    const h = hote();
    await pousserSnapshot('a🐔b🐔', 1);
    expect(h.parties()).toEqual(['a', '🐔', 'b', '🐔']);
  });

  it('by default, parts of about a million characters: at most 3 MiB of UTF-8, under the 4 MiB of a call', async () => {
    const h = hote();
    const grand = 'é'.repeat(2 * CARACTERES_PAR_PARTIE + 10);
    await pousserSnapshot(grand);
    const parties = h.parties();
    expect(parties.map((p) => p.length)).toEqual([CARACTERES_PAR_PARTIE, CARACTERES_PAR_PARTIE, 10]);
    expect(Math.max(...parties.map((p) => new TextEncoder().encode(JSON.stringify(p)).length))).toBeLessThan(4 * 1024 * 1024);
  });

  it('lets the page run between two parts', async () => {
    let tours = 0;
    const vus: number[] = [];
    const h = hote();
    h.faux.mockImplementation((cmd) => {
      if (cmd === 'ajouter_depot_wifi') vus.push(tours);
      return Promise.resolve(cmd === 'debuter_depot_wifi' ? 'd3p07' : cmd === 'maj_snapshot_wifi_depot' ? ACQUIT : null);
    });
    const minuterie = setInterval(() => {
      tours += 1;
    }, 0);
    try {
      await pousserSnapshot('x'.repeat(3000), 1000);
    } finally {
      clearInterval(minuterie);
    }
    expect(vus).toHaveLength(3);
    expect(vus[1]).toBeGreaterThan(vus[0] ?? 0);
    expect(vus[2]).toBeGreaterThan(vus[1] ?? 0);
  });
});

describe('a failure while depositing', () => {
  const GRAND = texte(4500, 1000);

  it.each([
    ['a middle part', { cmd: 'ajouter_depot_wifi', rang: 2, texte: 'Morceau de snapshot trop volumineux (4 Mio au plus).' }, 2],
    ['the start with the deposit', { cmd: 'demarrer_serveur_wifi_depot', texte: 'Impossible d\'ouvrir le port Wi-Fi local : refusé' }, 5],
  ])('%s: the deposit is abandoned and the start rejects with the host’s text', async (_nom, echec, partiesEnvoyees) => {
    const h = hote(echec);
    await expect(demarrerPartage(GRAND, 0, 1000)).rejects.toThrow(echec.texte);
    expect(h.parties()).toHaveLength(partiesEnvoyees);
    expect(h.appels.at(-1)).toEqual({ cmd: 'abandonner_depot_wifi', args: { id: 'd3p07' } });
  });

  it('a failed part stops the push: nothing more is sent, the deposit is abandoned', async () => {
    const h = hote({ cmd: 'ajouter_depot_wifi', rang: 3, texte: 'Dépôt de snapshot inconnu ou expiré.' });
    await expect(pousserSnapshot(GRAND, 1000)).rejects.toThrow('Dépôt de snapshot inconnu ou expiré.');
    expect(h.commandes()).toEqual(['debuter_depot_wifi', 'ajouter_depot_wifi', 'ajouter_depot_wifi', 'ajouter_depot_wifi', 'abandonner_depot_wifi']);
  });

  it('a failing abandon does not hide the first failure', async () => {
    const h = hote({ cmd: 'ajouter_depot_wifi', rang: 1, texte: 'Hôte occupé' }, true);
    await expect(pousserSnapshot(GRAND, 1000)).rejects.toThrow('Hôte occupé');
    expect(h.commandes().at(-1)).toBe('abandonner_depot_wifi');
  });

  it('a deposit that cannot begin sends nothing and needs no abandon', async () => {
    const h = hote({ cmd: 'debuter_depot_wifi', texte: 'Tirage aléatoire impossible : indisponible' });
    await expect(pousserSnapshot(GRAND, 1000)).rejects.toThrow('Tirage aléatoire impossible : indisponible');
    expect(h.commandes()).toEqual(['debuter_depot_wifi']);
  });
});
