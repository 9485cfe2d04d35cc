// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { statutParDefaut } from '../proprietaire/commandes';
import {
  ajouterInvitation,
  baseAtteignable,
  faireInvitation,
  fusionnerInvitations,
  LIEN_EN_ATTENTE,
  messageInvitation,
  verifierInvitation,
  type Invitation,
} from './invitations';

const T0 = Date.parse('2026-11-28T05:30:00.000Z');
const DEMANDE = { collaborateur_id: 'c1', identifiant: 'awa', nom_complet: 'Awa Diallo', telephone_whatsapp: '' };

/** A random source that gives the listed draws in order. */
function tirages(...valeurs: number[]): () => number {
  const reste = [...valeurs];
  return () => {
    const v = reste.shift();
    if (v === undefined) throw new Error('plus de tirage');
    return v;
  };
}

function invitation(code: string, statut: string, cree: number = T0): Invitation {
  return { ...faireInvitation(DEMANDE, 'http://x', cree, [], () => Number(code)), statut };
}

describe('making an invitation', () => {
  it('writes the drawn code on six digits and sets link, instants and status', () => {
    const inv = faireInvitation(DEMANDE, 'http://192.168.1.20:47820//', T0, [], tirages(1_000_042));
    expect(inv).toEqual({
      ...DEMANDE,
      code: '000042',
      lien_local: 'http://192.168.1.20:47820/rejoindre-equipe?invite=000042',
      cree_le: '2026-11-28T05:30:00.000Z',
      expire_le: '2026-11-28T05:45:00.000Z',
      expire_le_ms: T0 + 900_000,
      statut: 'active',
    });
  });

  it.each([
    ['a live active invitation', 'active', T0, true],
    ['a live reserved invitation', 'reservee', T0, true],
    ['a used invitation', 'consommee', T0, false],
    ['an expired one', 'active', T0 - 900_001, false],
  ])('draws again when the code equals %s: %s', (_cas, statut, cree, redessine) => {
    const existante = invitation('123456', statut, cree);
    const inv = faireInvitation(DEMANDE, 'http://x', T0, [existante], tirages(123_456, 654_321));
    expect(inv.code).toBe(redessine ? '654321' : '123456');
  });

  it('keeps 30 invitations, newest first: the 31st drops the oldest', () => {
    let liste: Invitation[] = [];
    for (let i = 0; i < 31; i += 1) liste = ajouterInvitation(liste, invitation(String(100_000 + i), 'active'));
    expect(liste).toHaveLength(30);
    expect(liste[0]?.code).toBe('100030');
    expect(liste.map((i) => i.code)).not.toContain('100000');
  });
});

describe('checking an invitation', () => {
  const inv = invitation('004200', 'active');
  it.each([
    ['right code at the exact expiry instant', inv, ' 004200 ', T0 + 900_000, { ok: true }],
    ['one second after expiry', inv, '004200', T0 + 901_000, { ok: false, raison: 'Cette invitation de 15 minutes a expiré. Demandez-en une nouvelle au propriétaire.' }],
    ['wrong code', inv, '004201', T0, { ok: false, raison: "Code d'invitation incorrect." }],
    ['used', { ...inv, statut: 'consommee' }, '004200', T0, { ok: false, raison: 'Cette invitation a déjà été utilisée.' }],
    ['cancelled before used or expired', { ...inv, statut: 'annulee' }, 'x', T0 + 10_000_000, { ok: false, raison: 'Cette invitation a été annulée.' }],
  ])('%s', (_cas, i, saisi, maintenant, attendu) => {
    expect(verifierInvitation(i, saisi, maintenant)).toEqual(attendu);
  });
});

describe('invitation message', () => {
  const inv = invitation('000042', 'active');
  it('has eighteen lines with the link, code, hour and owner', () => {
    const lignes = messageInvitation('KESTOR Plumora', inv, 'Ferme-WiFi', 'Jean Moukala', 'http://192.168.1.20:47820/rejoindre-equipe?invite=000042').split('\n');
    expect(lignes).toHaveLength(18);
    expect(lignes[2]).toBe('Bonjour *Awa Diallo*,');
    expect(lignes[7]).toBe("Connectez votre appareil à Ferme-WiFi. L'appareil maître doit être allumé et le partage local actif.");
    expect(lignes[10]).toBe('http://192.168.1.20:47820/rejoindre-equipe?invite=000042');
    expect(lignes[11]).toBe("Code d'invitation : *000042*");
    const heure = new Date(inv.expire_le).toLocaleTimeString('fr-FR', { hour: '2-digit', minute: '2-digit' });
    expect(lignes[12]).toBe(`Valable jusqu'à *${heure}*, soit 15 minutes après sa génération.`);
    expect(lignes[17]).toBe('Si votre invitation a expiré, demandez-en une nouvelle à Jean Moukala.');
  });

  it('names the team network when the Wi-Fi name is empty, and puts no unreachable link', () => {
    const lignes = messageInvitation('KESTOR Plumora', inv, '  ', 'Jean', null).split('\n');
    expect(lignes[7]).toBe("Connectez votre appareil à le réseau Wi-Fi de l'équipe. L'appareil maître doit être allumé et le partage local actif.");
    expect(lignes[10]).toBe(LIEN_EN_ATTENTE);
  });
});

describe('address phones can open', () => {
  const actif = (url_base: string) => ({ ...statutParDefaut(), actif: true, url_base });
  it.each([
    ['sharing off', statutParDefaut(), null],
    ['LAN address', actif('http://192.168.1.20:47820/'), 'http://192.168.1.20:47820'],
    ['no LAN address found', actif('http://127.0.0.1:47820'), null],
    ['active without address', actif(''), null],
  ])('%s', (_cas, statut, attendu) => {
    expect(baseAtteignable(statut)).toBe(attendu);
  });
});

describe('merging the server list into the local one', () => {
  const a = invitation('111111', 'active', T0);
  const b = invitation('222222', 'reservee', T0 + 1);
  const c = invitation('333333', 'consommee', T0 + 2);
  it.each([
    ['more advanced server status wins', [a, b], [{ ...a, statut: 'reservee' }, { ...b, statut: 'consommee' }], ['reservee', 'consommee']],
    ['less advanced server status loses', [c], [{ ...c, statut: 'reservee' }], ['consommee']],
    ['local-only entries stay', [a, b], [{ ...b, statut: 'expiree' }], ['active', 'expiree']],
    ['server-only entries are not brought back', [a], [a, { ...c, statut: 'active' }], ['active']],
    ['same code, other invitation: untouched', [a], [{ ...a, cree_le: 'autre', statut: 'consommee' }], ['active']],
  ])('%s', (_cas, locales, serveur, statuts) => {
    expect(fusionnerInvitations(locales, serveur).map((i) => i.statut)).toEqual(statuts);
  });
});
