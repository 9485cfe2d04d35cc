// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { lireTombstones, sauverEnregistrement } from '../../records/store';
import { baseDeTest } from '../../records/testBase';
import { resoudreConflitLocalement } from '../../backup/conflits';
import type { MutationTiree } from './commandes';
import { appliquerLot, garderTirage } from './tirage';

const VENTES = 'ventes_avicoles';
// The pull before the one that brought the delete started here: the delete was queued later.
const PULL_PRECEDENT = '2026-11-28T05:30:10.000Z';

function suppression(id: string): MutationTiree {
  return { op_uuid: `op-del-${id}`, type: 'delete', table: VENTES, id, utilisateur: 'awa' };
}

describe('a collaborator’s delete pulled by the owner', () => {
  it.each([
    ['changed here before the previous pull: deleted', 5_000, false],
    ['changed here since the previous pull: kept, as a conflict', 15_000, true],
  ] as const)('a record %s', async (_cas, decalage, conflit) => {
    const b = await baseDeTest();
    await b.ctx.db.comptes.put({ id: 'c-awa', identifiant: 'awa', nom_complet: 'Awa Diop', role: 'gestionnaire' });
    b.horloge.ms += decalage;
    await sauverEnregistrement(b.ctx, VENTES, { id: 'v1', nom_client: 'Marché Total' }, 'proprietaire');

    await garderTirage(b.ctx, { mutations: [suppression('v1')], comptes_maj: null, invitations_maj: null }, PULL_PRECEDENT);
    const bilan = await appliquerLot(b.ctx);

    const stocke: unknown = await b.ctx.db.table(VENTES).get('v1');
    if (!conflit) {
      expect(bilan).toMatchObject({ appliquees: 1, conflits: [] });
      expect(stocke).toBeUndefined();
      return;
    }
    expect(bilan.appliquees).toBe(0);
    expect(bilan.conflits).toEqual([
      {
        table: VENTES,
        id: 'v1',
        local: stocke,
        distant: stocke,
        source: 'wifi',
        suppression: { table: VENTES, id: 'v1', deleted_at: PULL_PRECEDENT, deleted_by: 'awa', auteur: 'Awa Diop' },
      },
    ]);
    expect(await lireTombstones(b.ctx)).toEqual([]);
    // Accepting the deletion later deletes it and keeps the collaborator's tombstone.
    const c = bilan.conflits[0];
    if (c === undefined) throw new Error('conflit attendu');
    await resoudreConflitLocalement(b.ctx, c, 'distant', 'proprietaire');
    expect(await b.ctx.db.table(VENTES).count()).toBe(0);
    expect((await lireTombstones(b.ctx)).map((t) => [t.id, t.deleted_by])).toEqual([['v1', 'awa']]);
  });

  it('a delete kept before this rule (no time) is applied as it was', async () => {
    const b = await baseDeTest();
    b.horloge.ms += 15_000;
    await sauverEnregistrement(b.ctx, VENTES, { id: 'v1' }, 'proprietaire');
    await garderTirage(b.ctx, { mutations: [suppression('v1')], comptes_maj: null, invitations_maj: null });
    expect(await appliquerLot(b.ctx)).toMatchObject({ appliquees: 1, conflits: [] });
    expect(await b.ctx.db.table(VENTES).count()).toBe(0);
  });
});
