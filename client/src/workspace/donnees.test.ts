import { describe, expect, it, vi } from 'vitest';
import { moduleParId, type EnregistrementModule } from '../records/catalogue';
import { origineDe } from '../records/derivation';
import { lireTombstones, lireTable, sauverEnregistrement, supprimerEnregistrements } from '../records/store';
import { trierEnregistrements } from '../records/tri';
import { baseDeTest } from '../records/testBase';
import {
  chargerEnregistrements,
  ecrireEnregistrement,
  supprimer,
  type CibleEcriture,
  type EnvoyerMutation,
  type ReponseMutation,
} from './donnees';
import { trier } from './listeVisible';

const TABLE = 'ventes_avicoles';

describe('loading', () => {
  it('keeps the records of the current mode, latest change first', async () => {
    const { ctx, horloge } = await baseDeTest();
    await sauverEnregistrement(ctx, TABLE, { nom_client: 'ancien' }, 'u');
    horloge.ms += 1000;
    await sauverEnregistrement(ctx, TABLE, { nom_client: 'formation' }, 'u', true);
    horloge.ms += 1000;
    await sauverEnregistrement(ctx, TABLE, { nom_client: 'récent' }, 'u');
    // A record written without the flag counts as a real one.
    await ctx.db.table(TABLE).put({ id: 'sans-drapeau', nom_client: 'sans drapeau', modifie_le: '2020-01-01T00:00:00.000Z' });

    const noms = async (formation: boolean) => (await chargerEnregistrements(ctx, TABLE, formation)).map((e) => e.nom_client);
    expect(await noms(false)).toEqual(['récent', 'ancien', 'sans drapeau']);
    expect(await noms(true)).toEqual(['formation']);
  });

  it('after saves and deletions, lists patched from the previous ones equal lists made afresh', async () => {
    const { ctx, horloge } = await baseDeTest();
    const module = moduleParId('module1');
    if (module === undefined) throw new Error('module1 attendu');
    const ids = Array.from({ length: 60 }, (_, i) => `v${String((i * 37) % 60).padStart(2, '0')}`);
    for (const [i, id] of ids.entries()) {
      horloge.ms += i % 3 === 0 ? 0 : 1000;
      await sauverEnregistrement(ctx, TABLE, { id, nom_client: `Client ${i % 7}`, quantite: i % 5 }, 'u', i % 9 === 0);
    }
    for (const formation of [false, true]) await chargerEnregistrements(ctx, TABLE, formation);
    const tries = async (formation: boolean) => trier(module, await chargerEnregistrements(ctx, TABLE, formation), 'nom_client', 'desc');
    for (const formation of [false, true]) await tries(formation);

    horloge.ms += 1000;
    await sauverEnregistrement(ctx, TABLE, { id: 'v10', nom_client: 'Client 0', quantite: 9 }, 'u');
    await sauverEnregistrement(ctx, TABLE, { id: 'nouvelle', nom_client: 'Client 3' }, 'u', true);
    await supprimerEnregistrements(ctx, TABLE, ['v20', 'v09'], 'u');
    const frais = (await ctx.db.table(TABLE).orderBy(':id').toArray()) as EnregistrementModule[];
    for (const formation of [false, true]) {
      const liste = await chargerEnregistrements(ctx, TABLE, formation);
      expect(origineDe(liste)).toBeDefined();
      const attendue = frais.filter((e) => e.est_formation === formation).sort((a, b) => (a.modifie_le < b.modifie_le ? 1 : a.modifie_le > b.modifie_le ? -1 : 0));
      expect(liste).toEqual(attendue);
      expect(await tries(formation)).toEqual(trierEnregistrements(attendue, { cle: 'nom_client', type: 'texte', libelle: 'Client' }, 'desc'));
    }
  });

  it('reads the snapshot tables on a collaborator device, except in training mode', async () => {
    const { ctx } = await baseDeTest();
    await sauverEnregistrement(ctx, TABLE, { nom_client: 'local formation' }, 'u', true);
    const externes = {
      [TABLE]: [
        { id: 'a', nom_client: 'a', modifie_le: '2026-01-01T00:00:00.000Z' },
        { id: 'b', nom_client: 'b', modifie_le: '2026-02-01T00:00:00.000Z' },
        { id: 'f', nom_client: 'f', est_formation: true, modifie_le: '2026-03-01T00:00:00.000Z' },
      ] as unknown as EnregistrementModule[],
    };
    expect((await chargerEnregistrements(ctx, TABLE, false, externes)).map((e) => e.id)).toEqual(['b', 'a']);
    expect((await chargerEnregistrements(ctx, 'stocks_avicoles', false, externes)).length).toBe(0);
    expect((await chargerEnregistrements(ctx, TABLE, true, externes)).map((e) => e.nom_client)).toEqual(['local formation']);
  });
});

describe('writing on a collaborator device', () => {
  async function cible(reponse: ReponseMutation) {
    const { ctx } = await baseDeTest();
    const mutation = vi.fn<EnvoyerMutation>(() => Promise.resolve(reponse));
    const c: CibleEcriture = { ctx, table: TABLE, utilisateur: 'collab', formation: false, mutation };
    return { c, mutation, ctx };
  }

  it('sends a new record with fresh system fields and no base version', async () => {
    const { c, mutation, ctx } = await cible({ ok: true });
    const r = await ecrireEnregistrement(c, { nom_client: 'Awa', est_exemple: false });
    expect(r).toMatchObject({ sauve: true, message: null });
    expect(mutation).toHaveBeenCalledWith({
      type: 'upsert',
      table: TABLE,
      record: {
        nom_client: 'Awa',
        est_exemple: false,
        id: '00000000-0000-4000-8000-000000000001',
        op_uuid: '00000000-0000-4000-8000-000000000002',
        version_enregistrement: 1,
        cree_le: '2026-11-28T05:30:00.000Z',
        modifie_le: '2026-11-28T05:30:00.000Z',
        est_formation: false,
      },
    });
    // Nothing is written locally: the owner's device holds the data.
    expect(await lireTable(ctx, TABLE)).toEqual([]);
  });

  it('sends an edit with its id and the version it started from', async () => {
    const { c, mutation } = await cible({ ok: true, record: { id: 'r1', version_enregistrement: 4 } });
    const r = await ecrireEnregistrement(c, { id: 'r1', nom_client: 'Awa' }, 3);
    expect(r).toEqual({ sauve: true, message: null, enregistrement: { id: 'r1', version_enregistrement: 4 } });
    expect(mutation.mock.calls[0]?.[0]).toMatchObject({ base_version: 3, record: { id: 'r1', version_enregistrement: 4 } });
  });

  it.each([
    [{ ok: false, conflit: true }, { sauve: false, conflit: true, message: 'Conflit détecté : choisissez la version dans la fenêtre de résolution.' }],
    [{ ok: false, conflit: true, message: 'Conflit 409' }, { sauve: false, conflit: true, message: 'Conflit 409' }],
    [{ ok: true, horsLigne: true }, { sauve: true, message: 'Hors ligne : fiche enregistrée en brouillon et mise en attente de synchronisation.' }],
    [{ ok: true, horsLigne: true, message: 'Hors ligne : brouillon.' }, { sauve: true, message: 'Hors ligne : brouillon.' }],
    [{ ok: false }, { sauve: false, conflit: false, message: "Enregistrement refusé par l'appareil maître." }],
    [{ ok: false, message: 'Action refusée pour votre rôle.' }, { sauve: false, conflit: false, message: 'Action refusée pour votre rôle.' }],
  ])('maps %j', async (reponse, attendu) => {
    const { c } = await cible(reponse);
    expect(await ecrireEnregistrement(c, { nom_client: 'Awa' })).toMatchObject(attendu);
  });

  it('keeps training records local', async () => {
    const { c, mutation, ctx } = await cible({ ok: true });
    const r = await ecrireEnregistrement({ ...c, formation: true }, { nom_client: 'essai' });
    expect(r.sauve).toBe(true);
    expect(mutation).not.toHaveBeenCalled();
    expect((await lireTable(ctx, TABLE))[0]).toMatchObject({ nom_client: 'essai', est_formation: true });
  });

  it('stops deleting at the first refusal and deletes nothing locally then', async () => {
    const { ctx } = await baseDeTest();
    const reponses: ReponseMutation[] = [{ ok: true }, { ok: false, horsLigne: true }, { ok: false }, { ok: true }];
    const mutation = vi.fn<EnvoyerMutation>(() => Promise.resolve(reponses.shift() ?? { ok: true }));
    const c: CibleEcriture = { ctx, table: TABLE, utilisateur: 'collab', formation: false, mutation };
    expect(await supprimer(c, ['a', 'b', 'c', 'd'])).toEqual({ ok: false, message: "Suppression refusée par l'appareil maître." });
    expect(mutation.mock.calls.map((a) => a[0])).toEqual([
      { type: 'delete', table: TABLE, id: 'a' },
      { type: 'delete', table: TABLE, id: 'b' },
      { type: 'delete', table: TABLE, id: 'c' },
    ]);
    expect(await lireTombstones(ctx)).toEqual([]);
  });
});

describe('writing on the owner device', () => {
  it('saves and deletes through the record store', async () => {
    const { ctx } = await baseDeTest();
    const c: CibleEcriture = { ctx, table: TABLE, utilisateur: 'proprio', formation: false };
    const r = await ecrireEnregistrement(c, { nom_client: 'Awa', est_exemple: false });
    if (!r.sauve) throw new Error(r.message);
    expect(r.enregistrement).toMatchObject({ version_enregistrement: 1, est_formation: false });
    const id = String(r.enregistrement.id);
    expect(await supprimer(c, [id])).toEqual({ ok: true });
    expect(await lireTable(ctx, TABLE)).toEqual([]);
    expect((await lireTombstones(ctx)).map((t) => [t.id, t.deleted_by])).toEqual([[id, 'proprio']]);
  });
});
