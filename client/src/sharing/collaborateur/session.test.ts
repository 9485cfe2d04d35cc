import { describe, expect, it } from 'vitest';
import type { ConflitSync } from '../../backup/conflits';
import { CLE_FILE, ecrireFile, lireFile, type Brouillon } from './brouillons';
import type { Json } from './client';
import { CLE_JETON, INTERVALLE_MAINTIEN_MS, MESSAGES_SESSION, SessionCollaborateur } from './session';
import { serveurFictif, stockageMemoire, type ServeurFictif } from './testCollaborateur';

const T = 'ventes_avicoles';
const COMPTE = { id: 'c-awa', identifiant: 'awa', nom_complet: 'Awa Diallo', role: 'operateur', actif: true };

function snapshot(revision: number, lignes: Json[] = []): Json {
  return { ok: true, revision, compte: COMPTE, structure: { nomOrganisme: 'Ferme Awa' }, tables: { [T]: lignes } };
}

async function connectee(serveur: ServeurFictif, local = stockageMemoire(), horloge = { t: 1000 }) {
  const session = new SessionCollaborateur(null, '', {
    client: serveur,
    session: stockageMemoire(),
    local,
    maintenant: () => horloge.t,
    uuid: () => 'op-neuf',
  });
  const conflits: ConflitSync[] = [];
  session.brancherConflits((c) => conflits.push(...c));
  await session.completerConnexion({ ok: true, token: 'jeton', compte: COMPTE, structure: {} });
  return { session, conflits, local, horloge };
}

describe('collaborator session', () => {
  it('keeps the newest snapshot when two refreshes answer out of order', async () => {
    const attentes: ((r: Json) => void)[] = [];
    const serveur = serveurFictif({});
    serveur.snapshot = () => new Promise((r) => attentes.push(r));
    const session = new SessionCollaborateur(null, '', { client: serveur, session: stockageMemoire(), local: stockageMemoire() });
    const connexion = session.completerConnexion({ ok: true, token: 'jeton', compte: COMPTE });
    const second = session.rafraichir();
    attentes[1]?.(snapshot(5, [{ id: 'neuf' }]));
    await second;
    attentes[0]?.(snapshot(4, [{ id: 'ancien' }]));
    await connexion;
    expect(session.etat.tables?.[T]?.map((e) => e.id)).toEqual(['neuf']);
    expect(session.etat.compteurs.module1).toBe(1);
  });

  it('an offline change becomes a stored draft shown at once; a refused storage says so and keeps nothing', async () => {
    const hors = serveurFictif({ repondre: () => ({ ok: false, horsLigne: true }) });
    const { session, local } = await connectee(hors);
    const r = await session.envoyerMutation({ type: 'upsert', table: T, record: { id: 'v1', op_uuid: 'op-1' } });
    expect(r).toEqual({ ok: true, horsLigne: true, message: MESSAGES_SESSION.brouillon, record: { id: 'v1', op_uuid: 'op-1' } });
    expect(lireFile(local).map((b) => [b.op_uuid, b.compte_id])).toEqual([['op-1', 'c-awa']]);
    expect(session.etat).toMatchObject({ enLigne: false, enAttente: 1 });
    expect(session.etat.tables?.[T]?.map((e) => e.id)).toEqual(['v1']);

    const plein = await connectee(hors, stockageMemoire(true));
    const refus = await plein.session.envoyerMutation({ type: 'upsert', table: T, record: { id: 'v2' } });
    expect(refus).toEqual({ ok: false, message: MESSAGES_SESSION.brouillonImpossible });
    expect(plein.session.etat.tables?.[T]).toEqual([]);
  });

  it('while idle reads only the revision, fetches the snapshot when it moved, and renews the session in time', async () => {
    let revision = 1;
    const serveur = serveurFictif({ info: () => ({ mode_principal: true, revision }), snapshot: () => snapshot(revision) });
    const { session, horloge } = await connectee(serveur);
    serveur.appels.length = 0;
    await session.synchroniser();
    await session.synchroniser();
    expect(serveur.appels).toEqual(['info', 'info']);
    revision = 2;
    await session.synchroniser();
    expect(serveur.appels.slice(2)).toEqual(['info', 'snapshot']);
    horloge.t += INTERVALLE_MAINTIEN_MS;
    await session.synchroniser();
    expect(serveur.appels.slice(4)).toEqual(['info', 'maintenir']);
  });

  it('replays only the signed-in account’s drafts; a revocation signs out and keeps the queue', async () => {
    const local = stockageMemoire();
    const draft = (op: string, compte: string): Brouillon => ({ op_uuid: op, type: 'delete', table: T, id: op, cree_le: '', compte_id: compte });
    ecrireFile([draft('a', 'c-awa'), draft('b', 'c-autre')], local);
    const serveur = serveurFictif({ repondre: () => ({ ok: false, revoque: true, erreur: 'Session révoquée par le Propriétaire.' }) });
    // The count shows from the sign-in itself, before any snapshot answers.
    const lent = serveurFictif({});
    lent.snapshot = () => new Promise<Json>(() => undefined);
    const attente = new SessionCollaborateur(null, '', { client: lent, session: stockageMemoire(), local });
    void attente.completerConnexion({ ok: true, token: 'jeton', compte: COMPTE });
    expect(attente.etat.enAttente).toBe(1);

    const { session } = await connectee(serveur, local);
    expect(session.etat.enAttente).toBe(1);
    await session.synchroniser();
    expect(serveur.envois.map((e) => e.mutation.op_uuid)).toEqual(['a']);
    expect(session.etat).toMatchObject({ jeton: '', compte: null, messageRejoindre: 'Session révoquée par le Propriétaire.' });
    expect(lireFile(local).map((b) => b.op_uuid)).toEqual(['a', 'b']);
  });

  it('a refused draft is dropped with a notice naming it and the reason', async () => {
    const local = stockageMemoire();
    ecrireFile([{ op_uuid: 'a', type: 'delete', table: T, id: 'vente-123', cree_le: '', compte_id: 'c-awa' }], local);
    const serveur = serveurFictif({ repondre: () => ({ ok: false, erreur: 'Rôle Lecteur : accès strictement en lecture seule.' }) });
    const { session } = await connectee(serveur, local);
    await session.synchroniser();
    expect(lireFile(local)).toEqual([]);
    expect(session.etat.avis).toContain('suppression vente-123 : Rôle Lecteur : accès strictement en lecture seule.');
  });

  it('a conflict met at replay survives a reload and "keep mine" sends it with force over the server’s version', async () => {
    const local = stockageMemoire();
    ecrireFile([{ op_uuid: 'a', type: 'upsert', table: T, record: { id: 'r1', n: 1 }, base_version: 1, cree_le: '', compte_id: 'c-awa' }], local);
    const serveur = serveurFictif({
      repondre: (_m, force) => (force ? { ok: true } : { ok: false, conflit: true, current: { id: 'r1', n: 2, version_enregistrement: 2 } }),
    });
    const premier = await connectee(serveur, local);
    await premier.session.synchroniser();
    expect(premier.conflits).toHaveLength(1);
    expect(premier.session.etat.enAttente).toBe(0);

    // Same phone, a new page: the conflict comes back from storage.
    const second = await connectee(serveur, local);
    expect(second.conflits.map((c) => [c.id, c.distant.n])).toEqual([['r1', 2]]);
    const conflit = second.conflits[0];
    if (conflit === undefined) throw new Error('conflict expected');

    // Out of range when choosing: the choice fails and the draft stays stored.
    const horsLigne = await connectee(serveurFictif({ repondre: () => ({ ok: false, horsLigne: true }) }), local);
    await expect(horsLigne.session.resoudreWifi(conflit, 'local')).rejects.toThrow(MESSAGES_SESSION.resolutionHorsLigne);
    expect(lireFile(local).map((b) => b.op_uuid)).toEqual(['a']);

    expect(await second.session.resoudreWifi(conflit, 'local')).toBe('Conflit résolu sur r1 (version locale conservée).');
    expect(serveur.envois.at(-1)).toMatchObject({ force: true, mutation: { op_uuid: 'op-neuf', base_version: 2, record: { id: 'r1', n: 1 } } });
    expect(local.getItem(CLE_FILE)).toBe('[]');
  });

  it('the requested sign-out ends the session on the server and forgets the token', async () => {
    const serveur = serveurFictif({});
    const jetons = stockageMemoire();
    const session = new SessionCollaborateur(null, '', { client: serveur, session: jetons, local: stockageMemoire() });
    await session.completerConnexion({ ok: true, token: 'jeton', compte: COMPTE });
    expect(jetons.getItem(CLE_JETON)).toBe('jeton');
    await session.deconnecter();
    expect(serveur.appels.at(-1)).toBe('deconnexion');
    expect(jetons.getItem(CLE_JETON)).toBeNull();
    expect(session.etat).toMatchObject({ compte: null, messageRejoindre: MESSAGES_SESSION.deconnexionDemandee });
  });
});
