// @vitest-environment node
import { cmp } from 'dexie';
import { IDBKeyRange } from 'fake-indexeddb';
import { describe, expect, it } from 'vitest';
import { TABLES_MODULES, type EnregistrementModule } from './catalogue';
import { creerContexte, type Contexte } from './contexte';
import { ouvrirBase, tableModule } from './db';
import { CLE_IDS_FORMATION } from './idsFormation';
import { compterHorsFormation, lireTable, lireTableEntiere, tableEnMemoire } from './lecture';
import {
  appliquerTombstones,
  chargerExemples,
  effacerExemples,
  remplacerTablesModules,
  sauverEnregistrement,
  supprimerEnregistrements,
} from './store';
import { baseDeTest, type BaseDeTest } from './testBase';

const VENTES = 'ventes_avicoles';
const T0 = '2026-11-28T05:30:00.000Z';

function rangee(id: string, champs: Record<string, unknown> = {}): EnregistrementModule {
  return { id, op_uuid: `op-${id}`, version_enregistrement: 1, cree_le: T0, modifie_le: T0, est_exemple: false, est_formation: false, ...champs };
}

/** A second connection to the same database, as other code of the app would open. */
async function autreConnexion(b: BaseDeTest): Promise<Contexte> {
  return creerContexte(await ouvrirBase({ indexedDB: b.fabrique, IDBKeyRange }));
}

describe('whole-table reads', () => {
  it.each<[string, string[]]>([
    ['less than a first slice', ['b', 'a']],
    ['exactly one first slice', ['c', 'b', 'a']],
    ['UUIDs spread over the ranges', ['ffff-2', '00-1', '3f', '40', '3fff', 'ex-module1-1', '04', 'fc', 'a0-9', 'zz', 'fb']],
    ['ids that are not UUIDs, numbers first', [42, 'Z', 'ex-module1-2', 'ex-module1-1', 7, 'ab'] as never],
  ])('reads every record once, in key order: %s', async (_cas, ids) => {
    const b = await baseDeTest();
    await tableModule(b.ctx.db, VENTES).bulkPut(ids.map((id) => ({ id }) as never));
    const attendu = [...ids].sort((x, y) => cmp(x, y));
    expect((await lireTableEntiere(b.ctx, VENTES, 3)).map((e) => e.id)).toEqual(attendu);
  });

  it('reads an empty table and refuses an unknown one', async () => {
    const b = await baseDeTest();
    expect(await lireTableEntiere(b.ctx, 'caisse_avicole')).toEqual([]);
    await expect(lireTable(b.ctx, 'inconnue')).rejects.toThrow('Table de module inconnue : inconnue');
  });

  it('hands out the same records while nothing changes, per table', async () => {
    const b = await baseDeTest();
    await chargerExemples(b.ctx, 'proprietaire');
    const ventes = await lireTable(b.ctx, VENTES);
    const bandes = await lireTable(b.ctx, 'bandes_poulailler');
    expect(ventes).toHaveLength(3);
    expect(await lireTable(b.ctx, VENTES)).toBe(ventes);

    await sauverEnregistrement(b.ctx, 'bandes_poulailler', { designation: 'Nouvelle bande' }, 'proprietaire');
    expect(await lireTable(b.ctx, VENTES)).toBe(ventes);
    expect(await lireTable(b.ctx, 'bandes_poulailler')).not.toBe(bandes);
  });

  it.each<[string, (b: BaseDeTest) => Promise<unknown>]>([
    ['a save', (b) => sauverEnregistrement(b.ctx, VENTES, { nom_client: 'Awa' }, 'proprietaire')],
    ['a training save', (b) => sauverEnregistrement(b.ctx, VENTES, { nom_client: 'Exercice' }, 'proprietaire', true)],
    ['a deletion', (b) => supprimerEnregistrements(b.ctx, VENTES, ['ex-module1-2'], 'proprietaire')],
    ['tombstones from elsewhere', (b) => appliquerTombstones(b.ctx, [{ table: VENTES, id: 'ex-module1-1', deleted_at: T0, deleted_by: 'x' }], 'collab_wifi')],
    ['examples loaded', async (b) => {
      // Loading writes only missing examples: remove one, and keep a copy without it.
      await tableModule(b.ctx.db, VENTES).delete('ex-module1-3');
      await lireTable(b.ctx, VENTES);
      await chargerExemples(b.ctx, 'proprietaire');
    }],
    ['examples cleared', (b) => effacerExemples(b.ctx, 'proprietaire')],
    ['a restore', (b) => remplacerTablesModules(b.ctx, { [VENTES]: [rangee('restauree')] }, 'proprietaire')],
    ['a save through another connection', async (b) => {
      const autre = await autreConnexion(b);
      await sauverEnregistrement(autre, VENTES, { nom_client: 'Saisie ailleurs' }, 'collab_wifi');
    }],
  ])('reads the table again after %s', async (_cas, changer) => {
    const b = await baseDeTest();
    await chargerExemples(b.ctx, 'proprietaire');
    const avant = await lireTable(b.ctx, VENTES);
    expect(tableEnMemoire(b.ctx, VENTES)).toBe(avant);
    await changer(b);
    expect(tableEnMemoire(b.ctx, VENTES)).toBeUndefined();
    const apres = await lireTable(b.ctx, VENTES);
    expect(apres).not.toBe(avant);
    expect(apres).toEqual(await lireTableEntiere(b.ctx, VENTES));
  });

  it('after a few saves and deletions reads only those records; bulk writes mean a whole read', async () => {
    const b = await baseDeTest();
    const ids = Array.from({ length: 600 }, (_, i) => `${(i * 7919) % 4096}`.padStart(4, '0'));
    await tableModule(b.ctx.db, VENTES).bulkPut(ids.map((id) => rangee(id)));
    const avant = await lireTable(b.ctx, VENTES);
    const gardes = (liste: readonly EnregistrementModule[]) => liste.filter((e) => avant.includes(e)).length;

    const autre = await autreConnexion(b);
    await sauverEnregistrement(b.ctx, VENTES, { id: '0000-nouvelle', nom_client: 'Nouvelle' }, 'proprietaire');
    await sauverEnregistrement(b.ctx, VENTES, { id: ids[10] ?? '', nom_client: 'Changée' }, 'proprietaire');
    await supprimerEnregistrements(autre, VENTES, [ids[20] ?? '', 'absente'], 'collab_wifi');
    await sauverEnregistrement(autre, VENTES, { id: 'zzzz-fin', nom_client: 'Ailleurs' }, 'collab_wifi');
    const apres = await lireTable(b.ctx, VENTES);
    expect(apres).toEqual(await lireTableEntiere(b.ctx, VENTES));
    expect(apres).toHaveLength(601);
    expect(gardes(apres)).toBe(598);

    // 50 records and more in one write name no keys: everything is read again.
    await tableModule(b.ctx.db, VENTES).bulkPut(Array.from({ length: 50 }, (_, i) => rangee(`lot-${i}`)));
    const lot = await lireTable(b.ctx, VENTES);
    expect(lot).toEqual(await lireTableEntiere(b.ctx, VENTES));
    expect(lot.filter((e) => apres.includes(e))).toEqual([]);
  });

  it('shows on the next read a save that ran while a copy was brought up to date', async () => {
    const b = await baseDeTest();
    await chargerExemples(b.ctx, 'proprietaire');
    await lireTable(b.ctx, VENTES);
    await sauverEnregistrement(b.ctx, VENTES, { id: 'avant', nom_client: 'Avant' }, 'proprietaire');
    const lecture = lireTable(b.ctx, VENTES);
    await sauverEnregistrement(b.ctx, VENTES, { id: 'pendant', nom_client: 'Pendant' }, 'proprietaire');
    expect((await lecture).map((e) => e.id)).toContain('avant');
    expect(await lireTable(b.ctx, VENTES)).toEqual(await lireTableEntiere(b.ctx, VENTES));
    expect((await lireTable(b.ctx, VENTES)).map((e) => e.id)).toContain('pendant');
  });

  it('reads the table again when records were added or removed behind the record store', async () => {
    const b = await baseDeTest();
    await chargerExemples(b.ctx, 'proprietaire');
    const avant = await lireTable(b.ctx, VENTES);
    const brute = (await autreConnexion(b)).db.backendDB();
    await new Promise<void>((fin, echec) => {
      const tx = brute.transaction(VENTES, 'readwrite');
      tx.objectStore(VENTES).put(rangee('ecrite-a-cote'));
      tx.oncomplete = () => {
        fin();
      };
      tx.onerror = () => {
        echec(new Error(String(tx.error)));
      };
    });
    expect((await lireTable(b.ctx, VENTES)).map((e) => e.id)).toContain('ecrite-a-cote');
    expect(await lireTable(b.ctx, VENTES)).not.toBe(avant);
  });

  it('shares a read under way instead of reading the table twice', async () => {
    const b = await baseDeTest();
    await chargerExemples(b.ctx, 'proprietaire');
    const [premiere, seconde] = await Promise.all([lireTable(b.ctx, VENTES), lireTable(b.ctx, VENTES)]);
    expect(seconde).toBe(premiere);
  });

  it('shows on the next read a save that ran during a read', async () => {
    const b = await baseDeTest();
    await chargerExemples(b.ctx, 'proprietaire');
    const lecture = lireTable(b.ctx, VENTES);
    await sauverEnregistrement(b.ctx, VENTES, { id: 'pendant', nom_client: 'Pendant la lecture' }, 'proprietaire');
    await lecture;
    expect((await lireTable(b.ctx, VENTES)).map((e) => e.id)).toContain('pendant');
  });
});

/** Counts and training ids as whole reads give them: training is a stored flag exactly true. */
async function parLecture(ctx: Contexte): Promise<{ comptes: Record<string, number>; formation: Record<string, string[]> }> {
  const tables = await Promise.all(TABLES_MODULES.map((t) => tableModule(ctx.db, t).toArray()));
  const formation = (i: number) => (tables[i] ?? []).filter((e) => (e.est_formation as unknown) === true);
  return {
    comptes: Object.fromEntries(TABLES_MODULES.map((t, i) => [t, (tables[i] ?? []).length - formation(i).length])),
    formation: Object.fromEntries(TABLES_MODULES.map((t, i) => [t, formation(i).map((e) => e.id).sort()])),
  };
}

async function idsFormationStockes(ctx: Contexte): Promise<unknown> {
  return (await ctx.db.meta.get(CLE_IDS_FORMATION))?.valeur;
}

describe('record counts without reading the tables', () => {
  it('builds the training lists once on a database written before them, and counts right', async () => {
    const b = await baseDeTest();
    // As an earlier version left them: training records and no list.
    await tableModule(b.ctx.db, VENTES).bulkPut([
      rangee('reel'),
      rangee('exercice', { est_formation: true }),
      rangee('texte', { est_formation: 'true' }),
      { id: 'sans-drapeau' } as never,
    ]);
    await tableModule(b.ctx.db, 'caisse_avicole').put(rangee('caisse-exercice', { est_formation: true }));
    // A training save before the lists exist must not start a partial one.
    await sauverEnregistrement(b.ctx, 'stocks_avicoles', { id: 'stock-exercice' }, 'proprietaire', true);
    expect(await idsFormationStockes(b.ctx)).toBeUndefined();

    expect(await compterHorsFormation(b.ctx)).toEqual({
      ventes_avicoles: 3,
      bandes_poulailler: 0,
      stocks_avicoles: 0,
      clients_partenaires: 0,
      caisse_avicole: 0,
    });
    expect(await idsFormationStockes(b.ctx)).toEqual({
      ventes_avicoles: ['exercice'],
      bandes_poulailler: [],
      stocks_avicoles: ['stock-exercice'],
      clients_partenaires: [],
      caisse_avicole: ['caisse-exercice'],
    });
    // Every record is still there as it was.
    expect(await tableModule(b.ctx.db, VENTES).get('texte')).toEqual(rangee('texte', { est_formation: 'true' }));
  });

  it('stays exact through every write of the record store', async () => {
    const b = await baseDeTest();
    const u = 'proprietaire';
    const etapes: [string, () => Promise<unknown>][] = [
      ['examples', () => chargerExemples(b.ctx, u)],
      ['training saves', async () => {
        for (const id of ['f1', 'f2', 'f3']) await sauverEnregistrement(b.ctx, VENTES, { id }, u, true);
        await sauverEnregistrement(b.ctx, 'bandes_poulailler', { id: 'f4' }, u, true);
      }],
      ['a training record saved again in training', () => sauverEnregistrement(b.ctx, VENTES, { id: 'f1', quantite: 2 }, u, true)],
      ['a training record saved outside training', () => sauverEnregistrement(b.ctx, VENTES, { id: 'f2' }, u)],
      ['a deletion of training and other records', () => supprimerEnregistrements(b.ctx, VENTES, ['f3', 'ex-module1-1', 'absent'], u)],
      ['tombstones naming a training record', () =>
        appliquerTombstones(b.ctx, [{ table: 'bandes_poulailler', id: 'f4', deleted_at: T0, deleted_by: 'x' }], 'collab_wifi')],
      ['a restore with training rows', () =>
        remplacerTablesModules(b.ctx, { [VENTES]: [rangee('r1'), rangee('r2', { est_formation: true })], caisse_avicole: [rangee('r3', { est_formation: true })] }, u)],
      ['examples cleared', () => effacerExemples(b.ctx, u)],
    ];
    for (const [etape, ecrire] of etapes) {
      await ecrire();
      const attendu = await parLecture(b.ctx);
      expect(await compterHorsFormation(b.ctx), etape).toEqual(attendu.comptes);
      const listes = (await idsFormationStockes(b.ctx)) as Record<string, string[]>;
      expect(Object.fromEntries(Object.entries(listes).map(([t, ids]) => [t, [...ids].sort()])), etape).toEqual(attendu.formation);
    }
  });
});
