import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { MODULES, type EnregistrementModule } from '../records/catalogue';
import type { Contexte } from '../records/contexte';
import { tableModule } from '../records/db';
import { CLE_IDS_FORMATION, construireIdsFormation } from '../records/idsFormation';
import { compterHorsFormation } from '../records/lecture';
import { CLE_TOMBSTONES, lireTombstones, sauverEnregistrement, type Tombstone } from '../records/store';
import { baseDeTest, DEBUT_MS, type BaseDeTest } from '../records/testBase';
import { retirerHote } from '../host/testHote';
import { fusionnerTable, lignesComparaison, resoudreConflitLocalement, type ConflitSync } from './conflits';
import { concatener } from './octets';
import {
  construirePaquet,
  ERREUR_PAS_UN_PAQUET,
  ERREUR_SAUVEGARDE_CHIFFREE,
  exporterPaquet,
  importerPaquet,
  nomFichierPaquet,
} from './paquet';
import { hoteQuiGarde, vidage } from './testSauvegarde';

const VENTES = 'ventes_avicoles';

let b: BaseDeTest;
let ctx: Contexte;

beforeEach(async () => {
  b = await baseDeTest();
  ({ ctx } = b);
  localStorage.clear();
});
afterEach(() => {
  retirerHote();
});

function fiche(id: string, version: number, champs: Record<string, unknown> = {}): EnregistrementModule {
  return {
    id,
    op_uuid: `op-${id}-${version}`,
    version_enregistrement: version,
    cree_le: '2026-11-01T08:00:00.000Z',
    modifie_le: `2026-11-0${version}T08:00:00.000Z`,
    est_exemple: false,
    est_formation: false,
    ...champs,
  };
}

function paquet(tables: Record<string, unknown>, tombstones: unknown[] = []): string {
  return JSON.stringify({ version_format: 1, appareil_emetteur: 'autre', genere_le: 'x', tables, tombstones }, null, 2);
}

async function journal(): Promise<string[]> {
  return (await ctx.db.journal.orderBy('horodatage').toArray()).map((e) => `${e.action} ${e.cible} ${e.details}`);
}

describe('package export', () => {
  it('writes the bytes of JSON.stringify with 2 spaces, training records left out, tombstones included', async () => {
    const ventes = Array.from({ length: 1203 }, (_, i) => fiche(`v-${String(i).padStart(4, '0')}`, 1, { nom_client: `Client "${i}"\n` }));
    await tableModule(ctx.db, VENTES).bulkPut(ventes);
    await sauverEnregistrement(ctx, VENTES, { id: 'zz-formation', nom_client: 'Exercice' }, 'proprietaire', true);
    await tableModule(ctx.db, 'caisse_avicole').put(fiche('c-1', 2, { est_exemple: true, detail: { a: [1, 2] } }));
    const tombstones: Tombstone[] = [{ table: 'stocks_avicoles', id: 's-9', deleted_at: 'd', deleted_by: 'gerant' }];
    await ctx.db.meta.put({ cle: CLE_TOMBSTONES, valeur: tombstones });

    const p = await construirePaquet(ctx, 'appareil-1234abcd');

    const tables: Record<string, EnregistrementModule[]> = {};
    for (const m of MODULES) tables[m.table] = (await tableModule(ctx.db, m.table).toArray()).filter((e) => !e.est_formation);
    const attendu = {
      version_format: 1,
      appareil_emetteur: 'appareil-1234abcd',
      genere_le: '2026-11-28T05:30:00.000Z',
      tables,
      tombstones,
    };
    expect(new TextDecoder().decode(concatener(p.morceaux))).toBe(JSON.stringify(attendu, null, 2));
    expect(p.tombstones).toBe(1);
    expect(tables[VENTES]).toHaveLength(1203);
  });

  it('saves sync-pmr-{ms}.json and reports the deletions it carries', async () => {
    const { fichiers } = hoteQuiGarde();
    const r = await exporterPaquet(ctx);
    expect(nomFichierPaquet(DEBUT_MS)).toBe(`sync-pmr-${DEBUT_MS}.json`);
    expect(fichiers.map((f) => f.nom)).toEqual([`sync-pmr-${DEBUT_MS}.json`]);
    expect(r.message).toBe(
      `Paquet de synchronisation exporté (incluant 0 suppression(s)). Fichier enregistré dans : /home/test/Documents/KESTOR Plumora/sync-pmr-${DEBUT_MS}.json`,
    );
    // The device's identifier is made once and kept.
    const premier = JSON.parse(fichiers[0]?.octets.toString() ?? '{}') as { appareil_emetteur: string };
    await exporterPaquet(ctx);
    expect(JSON.parse(fichiers[1]?.octets.toString() ?? '{}')).toMatchObject({ appareil_emetteur: premier.appareil_emetteur });
  });
});

describe('merge table', () => {
  it.each<[string, EnregistrementModule | null, EnregistrementModule, 'ajoutes' | 'remplaces' | 'conflits' | 'ignore']>([
    ['absent locally', null, fiche('a', 1), 'ajoutes'],
    ['version 3 over a local 2', fiche('a', 2), fiche('a', 3), 'remplaces'],
    ['version 2 over a local 3', fiche('a', 3), fiche('a', 2), 'ignore'],
    ['same version, other modifie_le and op_uuid only', fiche('a', 2, { montant_verse: 5 }), { ...fiche('a', 2, { montant_verse: 5 }), op_uuid: 'x', modifie_le: 'y' }, 'ignore'],
    ['same version, another montant_verse', fiche('a', 2, { montant_verse: 5 }), fiche('a', 2, { montant_verse: 6 }), 'conflits'],
    ['same version, a member only on one side', fiche('a', 2), fiche('a', 2, { note: 'x' }), 'conflits'],
    ['same version, another cree_le', fiche('a', 2), { ...fiche('a', 2), cree_le: 'autre' }, 'conflits'],
    ['versions absent on both sides count as 1', { ...fiche('a', 1), version_enregistrement: undefined } as unknown as EnregistrementModule, fiche('a', 1), 'conflits'],
  ])('%s', (_cas, local, distant, attendu) => {
    const f = fusionnerTable(local === null ? [] : [local], [distant], VENTES);
    const issue = f.ajoutes.length > 0 ? 'ajoutes' : f.remplaces.length > 0 ? 'remplaces' : f.conflits.length > 0 ? 'conflits' : 'ignore';
    expect(issue).toBe(attendu);
    if (attendu === 'conflits') expect(f.conflits).toEqual([{ table: VENTES, id: 'a', local, distant, source: 'paquet' }]);
  });
});

describe('apply tombstones through an import', () => {
  const t = (table: string, id: string, par = 'gerant'): Tombstone => ({ table, id, deleted_at: '2026-11-20T00:00:00.000Z', deleted_by: par });

  it.each<{
    cas: string;
    locales: Tombstone[];
    entrantes: unknown[];
    supprimes: number;
    ignores: number;
    restants: string[];
    liste: string[];
  }>([
    {
      cas: 'a deletion made after the last local change deletes the record',
      locales: [],
      entrantes: [t(VENTES, 'v-modifie')],
      supprimes: 1,
      ignores: 0,
      restants: ['v-garde'],
      liste: [`${VENTES}|v-modifie`],
    },
    {
      cas: 'a table that is not a module table deletes nothing but joins the list',
      locales: [],
      entrantes: [t('comptes', 'v-modifie'), t(VENTES, '')],
      supprimes: 0,
      ignores: 0,
      restants: ['v-garde', 'v-modifie'],
      liste: ['comptes|v-modifie', `${VENTES}|`],
    },
    {
      cas: 'a known key keeps its place with the new value, new keys follow',
      locales: [t(VENTES, 'ancien'), t(VENTES, 'v-absent'), t(VENTES, 'dernier')],
      entrantes: [t(VENTES, 'nouveau'), t(VENTES, 'v-absent', 'autre')],
      supprimes: 0,
      ignores: 0,
      restants: ['v-garde', 'v-modifie'],
      liste: [`${VENTES}|ancien`, `${VENTES}|v-absent`, `${VENTES}|dernier`, `${VENTES}|nouveau`],
    },
    {
      cas: 'malformed entries are left out and counted',
      locales: [],
      entrantes: [null, 'x', { table: VENTES }, { table: 3, id: 'v-garde' }, t(VENTES, 'v-garde')],
      supprimes: 1,
      ignores: 4,
      restants: ['v-modifie'],
      liste: [`${VENTES}|v-garde`],
    },
  ])('$cas', async ({ locales, entrantes, supprimes, ignores, restants, liste }) => {
    await tableModule(ctx.db, VENTES).bulkPut([fiche('v-garde', 1), fiche('v-modifie', 5)]);
    await ctx.db.meta.put({ cle: CLE_TOMBSTONES, valeur: locales });

    const r = await importerPaquet(ctx, paquet({}, entrantes), 'gerant');

    expect(r.supprimes).toBe(supprimes);
    expect(r.ignores).toBe(ignores);
    expect((await tableModule(ctx.db, VENTES).toArray()).map((e) => e.id)).toEqual(restants);
    expect((await lireTombstones(ctx)).map((x) => `${x.table}|${x.id}`)).toEqual(liste);
    const remplacee = (await lireTombstones(ctx)).find((x) => x.id === 'v-absent');
    if (remplacee !== undefined) expect(remplacee.deleted_by).toBe('autre');
    expect(await journal()).toEqual(supprimes > 0 ? [`SYNC_TOMBSTONES sync_locale nb=${supprimes}`] : []);
  });

  it('keeps only the newest 2000 tombstones', async () => {
    const locales = Array.from({ length: 1999 }, (_, i) => t(VENTES, `l-${i}`));
    await ctx.db.meta.put({ cle: CLE_TOMBSTONES, valeur: locales });
    await importerPaquet(ctx, paquet({}, [t(VENTES, 'n-1'), t(VENTES, 'n-2')]), 'gerant');
    const liste = await lireTombstones(ctx);
    expect(liste).toHaveLength(2000);
    expect([liste[0]?.id, liste.at(-1)?.id]).toEqual(['l-1', 'n-2']);
  });
});

describe('package import', () => {
  it('adds, replaces, ignores and sets conflicts aside, with the message of the outcome', async () => {
    await tableModule(ctx.db, VENTES).bulkPut([fiche('remplace', 1), fiche('conflit', 4, { montant_verse: 100 }), fiche('neuf-ici', 3)]);
    const distants = [fiche('ajoute', 1), fiche('remplace', 2), fiche('conflit', 4, { montant_verse: 250 }), fiche('neuf-ici', 2)];

    const r = await importerPaquet(ctx, paquet({ [VENTES]: distants, inconnue: [fiche('x', 1)] }), 'gerant');

    expect(r.message).toBe('Synchronisation : 1 ajouté(s), 1 mis à jour, 0 supprimé(s), 1 conflit(s) à arbitrer.');
    expect(r.conflits.map((c) => [c.id, c.source])).toEqual([['conflit', 'paquet']]);
    const stockes = Object.fromEntries((await tableModule(ctx.db, VENTES).toArray()).map((e) => [e.id, e]));
    expect(stockes.ajoute).toEqual(distants[0]);
    expect(stockes.remplace).toEqual(distants[1]);
    expect(stockes.conflit?.montant_verse).toBe(100);
    expect(stockes['neuf-ici']?.version_enregistrement).toBe(3);
    // Merged records are stored as they came, without journal entries of their own.
    expect(await journal()).toEqual([]);
  });

  it('a device’s own fresh package changes nothing and finds no conflict', async () => {
    await sauverEnregistrement(ctx, VENTES, { id: 'a', nom_client: 'A' }, 'proprietaire');
    await sauverEnregistrement(ctx, VENTES, { id: 'b', nom_client: 'B' }, 'proprietaire');
    const { supprimerEnregistrements } = await import('../records/store');
    await supprimerEnregistrements(ctx, VENTES, ['b'], 'proprietaire');
    const p = await construirePaquet(ctx, 'moi');
    const avant = await vidage(ctx);
    const r = await importerPaquet(ctx, new TextDecoder().decode(concatener(p.morceaux)), 'proprietaire');
    expect(r.message).toBe('Synchronisation : 0 ajouté(s), 0 mis à jour, 0 supprimé(s), 0 conflit(s) à arbitrer.');
    expect(await vidage(ctx)).toEqual(avant);
  });

  it('skips and counts records without a text id and table members that are not lists', async () => {
    const r = await importerPaquet(
      ctx,
      paquet({ [VENTES]: [fiche('bon', 1), { nom_client: 'sans id' }, { id: 7 }, null, 'x'], stocks_avicoles: { id: 's' } }),
      'gerant',
    );
    expect(r.ok).toBe(true);
    expect(r.message).toBe(
      'Synchronisation : 1 ajouté(s), 0 mis à jour, 0 supprimé(s), 0 conflit(s) à arbitrer. 5 élément(s) ignoré(s) (sans identifiant texte ou mal formé).',
    );
    expect((await tableModule(ctx.db, VENTES).toArray()).map((e) => e.id)).toEqual(['bon']);
  });

  it.each<[string, () => string | Blob]>([
    ['not JSON', () => 'pas du json'],
    ['a blob that is not JSON', () => new Blob(['{"tables":'])],
  ])('%s: the invalid-file message and nothing changed', async (_cas, fichier) => {
    await tableModule(ctx.db, VENTES).put(fiche('a', 1));
    const avant = await vidage(ctx);
    const r = await importerPaquet(ctx, fichier(), 'gerant');
    expect(r).toMatchObject({ ok: false, message: 'Fichier de synchronisation invalide.', conflits: [] });
    expect(await vidage(ctx)).toEqual(avant);
  });

  it('a write failing part-way leaves tombstones, tables and journal as they were', async () => {
    await tableModule(ctx.db, VENTES).bulkPut([fiche('supprime', 1), fiche('garde', 1)]);
    const avant = await vidage(ctx);
    vi.spyOn(tableModule(ctx.db, 'stocks_avicoles'), 'bulkPut').mockRejectedValue(new Error('Stockage plein'));
    const r = await importerPaquet(
      ctx,
      paquet({ [VENTES]: [fiche('nouveau', 1)], stocks_avicoles: [fiche('s', 1)] }, [
        { table: VENTES, id: 'supprime', deleted_at: 'x', deleted_by: 'y' },
      ]),
      'gerant',
    );
    expect(r).toMatchObject({ ok: false, message: 'Fichier de synchronisation invalide.' });
    expect(await vidage(ctx)).toEqual(avant);
  });

  it('keeps the training-id list in step, so record counts stay right', async () => {
    await construireIdsFormation(ctx);
    await tableModule(ctx.db, VENTES).put({ ...fiche('f', 1), est_formation: true });
    await ctx.db.meta.put({ cle: CLE_IDS_FORMATION, valeur: { [VENTES]: ['f'] } });
    await importerPaquet(ctx, paquet({ [VENTES]: [fiche('f', 2), { ...fiche('g', 1), est_formation: true }] }), 'gerant');
    expect(((await ctx.db.meta.get(CLE_IDS_FORMATION))?.valeur as Record<string, string[]>)[VENTES]).toEqual(['g']);
    expect((await compterHorsFormation(ctx))[VENTES]).toBe(1);
  });
});

describe('files that are not packages', () => {
  const tombe = { table: VENTES, id: 'a', deleted_at: '2027-01-01T00:00:00.000Z', deleted_by: 'x' };
  const enveloppe = { version: 1, algorithme: 'AES-256-GCM', kdf: 'PBKDF2-SHA-256', iterations: 600000, sel: [1], iv: [2], donnees: [3] };
  it.each<[string, unknown, string]>([
    ['an encrypted backup', enveloppe, ERREUR_SAUVEGARDE_CHIFFREE],
    ['an empty object', {}, ERREUR_PAS_UN_PAQUET],
    ['a JSON list', [1, 2], ERREUR_PAS_UN_PAQUET],
    ['a backup’s clear content', { [VENTES]: [fiche('b', 1)], structure: { nom: 'Ferme' } }, ERREUR_PAS_UN_PAQUET],
    ['tables given as a list', { version_format: 1, tables: [[fiche('b', 1)]], tombstones: [tombe] }, ERREUR_PAS_UN_PAQUET],
    ['version_format and tombstones without tables', { version_format: 1, tombstones: [tombe] }, ERREUR_PAS_UN_PAQUET],
    ['tables without version_format', { tables: { [VENTES]: [fiche('b', 1)] }, tombstones: [tombe] }, ERREUR_PAS_UN_PAQUET],
    ['another format version', { version_format: 2, tables: { [VENTES]: [fiche('b', 1)] } }, ERREUR_PAS_UN_PAQUET],
  ])('%s is refused with its message and changes nothing', async (_cas, contenu, message) => {
    await tableModule(ctx.db, VENTES).put(fiche('a', 1));
    const avant = await vidage(ctx);
    const r = await importerPaquet(ctx, JSON.stringify(contenu, null, 2), 'gerant');
    expect(r).toMatchObject({ ok: false, message, ajoutes: 0, supprimes: 0, conflits: [] });
    expect(await vidage(ctx)).toEqual(avant);
  });

  it('a package of the earlier form (no member added since) still imports', async () => {
    const ancien = { version_format: 1, appareil_emetteur: 'appareil-0badcafe', genere_le: '2026-10-01T10:00:00.000Z', tables: { [VENTES]: [fiche('b', 1)] }, tombstones: [] };
    const r = await importerPaquet(ctx, JSON.stringify(ancien, null, 2), 'gerant');
    expect(r).toMatchObject({ ok: true, ajoutes: 1 });
  });
});

describe('deletions against later edits, and stale tombstones', () => {
  const SUPPRIME = '2026-11-20T10:00:00.000Z';
  const tombe = (id: string, deleted_at = SUPPRIME): Tombstone => ({ table: VENTES, id, deleted_at, deleted_by: 'awa' });
  const a = (version: number, modifie_le: string, stock: number) => ({ ...fiche('a', version, { nom_client: `stock ${stock}` }), modifie_le });

  it.each<{
    cas: string;
    local: EnregistrementModule | null;
    locales?: Tombstone[];
    distants?: EnregistrementModule[];
    entrantes: Tombstone[];
    reste: string | null;
    tombstones: string[];
    bilan: [number, number, number];
    suppression: boolean;
  }>([
    { cas: 'a deletion after the last edit deletes', local: a(2, '2026-11-19T09:00:00.000Z', 9), entrantes: [tombe('a')], reste: null, tombstones: ['a'], bilan: [0, 1, 0], suppression: false },
    { cas: 'a deletion at the very instant of the edit deletes', local: a(2, SUPPRIME, 9), entrantes: [tombe('a')], reste: null, tombstones: ['a'], bilan: [0, 1, 0], suppression: false },
    { cas: 'an edit after the deletion stays and is a conflict', local: a(3, '2026-11-20T10:00:00.001Z', 33), entrantes: [tombe('a')], reste: 'stock 33', tombstones: [], bilan: [0, 0, 1], suppression: true },
    { cas: 'a deletion without a readable time cannot beat an edit', local: a(3, '2026-11-21T08:00:00.000Z', 33), entrantes: [tombe('a', 'hier')], reste: 'stock 33', tombstones: [], bilan: [0, 0, 1], suppression: true },
    {
      cas: 'a stale tombstone beside an older copy in the same package: the newer local version stays',
      local: a(3, '2026-11-21T08:00:00.000Z', 33),
      distants: [a(2, '2026-11-19T09:00:00.000Z', 9)],
      entrantes: [tombe('a')],
      reste: 'stock 33',
      tombstones: [],
      bilan: [0, 0, 0],
      suppression: false,
    },
    {
      cas: 'a stale tombstone beside a newer copy: the copy replaces, no tombstone',
      local: a(2, '2026-11-19T09:00:00.000Z', 9),
      distants: [a(3, '2026-11-21T08:00:00.000Z', 33)],
      entrantes: [tombe('a')],
      reste: 'stock 33',
      tombstones: [],
      bilan: [1, 0, 0],
      suppression: false,
    },
    {
      cas: 'a record added by the merge loses its local tombstone',
      local: null,
      locales: [tombe('a'), tombe('autre')],
      distants: [a(2, '2026-11-21T08:00:00.000Z', 9)],
      entrantes: [],
      reste: 'stock 9',
      tombstones: ['autre'],
      bilan: [1, 0, 0],
      suppression: false,
    },
    {
      cas: 'a record replaced by the merge loses its local tombstone',
      local: a(1, '2026-11-01T08:00:00.000Z', 5),
      locales: [tombe('a')],
      distants: [a(2, '2026-11-21T08:00:00.000Z', 9)],
      entrantes: [],
      reste: 'stock 9',
      tombstones: [],
      bilan: [1, 0, 0],
      suppression: false,
    },
  ])('$cas', async ({ local, locales = [], distants = [], entrantes, reste, tombstones, bilan, suppression }) => {
    if (local !== null) await tableModule(ctx.db, VENTES).put(local);
    await ctx.db.meta.put({ cle: CLE_TOMBSTONES, valeur: locales });

    const r = await importerPaquet(ctx, paquet({ [VENTES]: distants }, entrantes), 'gerant');

    const ajoutesOuRemplaces = r.ajoutes + r.remplaces;
    expect([ajoutesOuRemplaces, r.supprimes, r.conflits.length]).toEqual(bilan);
    expect((await tableModule(ctx.db, VENTES).get('a'))?.nom_client ?? null).toBe(reste);
    expect((await lireTombstones(ctx)).map((x) => x.id)).toEqual(tombstones);
    expect(r.conflits.map((c) => c.suppression !== undefined)).toEqual(suppression ? [true] : bilan[2] > 0 ? [false] : []);
    if (suppression) {
      expect(r.conflits[0]).toMatchObject({ table: VENTES, id: 'a', local, source: 'paquet', suppression: { deleted_by: 'awa', auteur: 'awa' } });
      expect(r.message).toBe('Synchronisation : 0 ajouté(s), 0 mis à jour, 0 supprimé(s), 1 conflit(s) à arbitrer.');
    }
  });

  it('names who deleted by the account’s name when this device knows it', async () => {
    await ctx.db.comptes.put({ id: 'c-1', identifiant: 'awa', nom_complet: 'Awa Diop', role: 'gestionnaire' });
    await tableModule(ctx.db, VENTES).put(a(3, '2026-11-21T08:00:00.000Z', 33));
    const r = await importerPaquet(ctx, paquet({}, [{ ...tombe('a'), deleted_by: 'AWA' }]), 'gerant');
    expect(r.conflits[0]?.suppression?.auteur).toBe('Awa Diop');
  });

  /** One device's package, as the other one reads it. */
  async function envoyer(de: BaseDeTest, vers: BaseDeTest): Promise<string> {
    const p = await construirePaquet(de.ctx, 'appareil');
    return (await importerPaquet(vers.ctx, new TextDecoder().decode(concatener(p.morceaux)), 'gerant')).message;
  }

  it('two exchanges keep the newest version on both devices and no tombstone of a live record', async () => {
    const A = b;
    const B = await baseDeTest();
    for (const d of [A, B]) await tableModule(d.ctx.db, VENTES).put(a(1, '2026-11-01T08:00:00.000Z', 5));
    // A deletes; B, not knowing, changes the record twice.
    const { supprimerEnregistrements } = await import('../records/store');
    await supprimerEnregistrements(A.ctx, VENTES, ['a'], 'proprietaire');
    B.horloge.ms += 60_000;
    await sauverEnregistrement(B.ctx, VENTES, { id: 'a', nom_client: 'stock 9' }, 'gerant');
    // B → A: the record comes back on A, without A's tombstone.
    expect(await envoyer(B, A)).toBe('Synchronisation : 1 ajouté(s), 0 mis à jour, 0 supprimé(s), 0 conflit(s) à arbitrer.');
    expect(await lireTombstones(A.ctx)).toEqual([]);
    B.horloge.ms += 60_000;
    await sauverEnregistrement(B.ctx, VENTES, { id: 'a', nom_client: 'stock 33' }, 'gerant');
    // A → B: A's older copy must not replace B's version 3.
    expect(await envoyer(A, B)).toBe('Synchronisation : 0 ajouté(s), 0 mis à jour, 0 supprimé(s), 0 conflit(s) à arbitrer.');
    expect(await envoyer(B, A)).toBe('Synchronisation : 0 ajouté(s), 1 mis à jour, 0 supprimé(s), 0 conflit(s) à arbitrer.');
    for (const d of [A, B]) {
      expect(await tableModule(d.ctx.db, VENTES).get('a')).toMatchObject({ version_enregistrement: 3, nom_client: 'stock 33' });
      expect(await lireTombstones(d.ctx)).toEqual([]);
    }
  });
});

describe('conflict resolution', () => {
  const conflit = (): ConflitSync => ({
    table: VENTES,
    id: '0123456789abcdef',
    local: fiche('0123456789abcdef', 4, { nom_client: 'Marché Total', montant_verse: 100 }),
    distant: fiche('0123456789abcdef', 4, { nom_client: 'Marché Total', montant_verse: 250, note: 'appel' }),
    source: 'paquet',
  });

  it.each([
    ['local', 100, 'CONFLIT_RESOLU_LOCAL', 'Conflit résolu sur 0123456789 (version locale conservée).'],
    ['distant', 250, 'CONFLIT_RESOLU_DISTANT', 'Conflit résolu sur 0123456789 (version distante appliquée).'],
  ] as const)('keeping %s stores version 5 with a new op_uuid and journals it', async (choix, montant, action, message) => {
    const c = conflit();
    await tableModule(ctx.db, VENTES).put(c.local);
    await ctx.db.meta.put({ cle: CLE_TOMBSTONES, valeur: [{ table: VENTES, id: c.id, deleted_at: 'x', deleted_by: 'y' }] });
    b.horloge.ms += 1000;

    const r = await resoudreConflitLocalement(ctx, c, choix, 'gerant');

    expect(r).toEqual({ version: 5, message });
    const stocke = await tableModule(ctx.db, VENTES).get(c.id);
    expect(stocke).toMatchObject({ version_enregistrement: 5, montant_verse: montant, modifie_le: '2026-11-28T05:30:01.000Z' });
    expect(stocke?.op_uuid).not.toBe(c.local.op_uuid);
    expect(stocke?.op_uuid).not.toBe(c.distant.op_uuid);
    expect(await journal()).toEqual([`${action} ${VENTES}:${c.id} version=5`]);
    expect(await lireTombstones(ctx)).toEqual([]);
  });

  it.each([
    ['local', 'CONFLIT_RESOLU_LOCAL version=5', 'Conflit résolu sur 0123456789 (version locale conservée).'],
    ['distant', 'CONFLIT_RESOLU_DISTANT suppression', 'Conflit résolu sur 0123456789 (suppression acceptée).'],
  ] as const)('a deletion against a later edit, settled with %s', async (choix, entree, message) => {
    const local = fiche('0123456789abcdef', 4, { nom_client: 'Marché Total' });
    const tombstone: Tombstone = { table: VENTES, id: local.id, deleted_at: '2026-11-03T08:00:00.000Z', deleted_by: 'awa' };
    await tableModule(ctx.db, VENTES).put(local);
    const c: ConflitSync = { table: VENTES, id: local.id, local, distant: local, source: 'paquet', suppression: { ...tombstone, auteur: 'Awa' } };
    b.horloge.ms += 1000;

    const r = await resoudreConflitLocalement(ctx, c, choix, 'gerant');

    expect(r.message).toBe(message);
    expect(await journal()).toEqual([`${entree.split(' ')[0]} ${VENTES}:${local.id} ${entree.split(' ')[1]}`]);
    const stocke = await tableModule(ctx.db, VENTES).get(local.id);
    if (choix === 'local') {
      // A version above the stored one, so the next exchange carries it back.
      expect(stocke).toMatchObject({ version_enregistrement: 5, nom_client: 'Marché Total', modifie_le: '2026-11-28T05:30:01.000Z' });
      expect(stocke?.op_uuid).not.toBe(local.op_uuid);
      expect(await lireTombstones(ctx)).toEqual([]);
    } else {
      expect(stocke).toBeUndefined();
      expect(await lireTombstones(ctx)).toEqual([tombstone]);
    }
  });

  it('comparison rows: local order then the distant’s own members, labels, highlighted only where values differ', () => {
    const lignes = lignesComparaison(conflit());
    expect(lignes.map((l) => [l.cle, l.libelle, l.local, l.distant, l.differente])).toEqual([
      ['nom_client', 'Client / Marché', 'Marché Total', 'Marché Total', false],
      ['montant_verse', 'Montant reçu', '100', '250', true],
      ['note', 'note', '—', 'appel', true],
    ]);
  });
});
