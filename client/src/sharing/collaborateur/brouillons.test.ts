import { describe, expect, it } from 'vitest';
import type { Mutation, ReponseEnvoi } from './client';
import {
  ajouterBrouillon,
  CLE_FILE,
  conflitsStockes,
  ecrireFile,
  lireFile,
  rejouerFile,
  tablesAvecBrouillons,
  type Brouillon,
} from './brouillons';
import { stockageMemoire } from './testCollaborateur';

const T = 'ventes_avicoles';
function upsert(op: string, id: string, extra: Record<string, unknown> = {}, compte = 'awa'): Brouillon {
  return { op_uuid: op, type: 'upsert', table: T, record: { id, ...extra }, base_version: 1, cree_le: '2025-01-01T00:00:00.000Z', compte_id: compte };
}
function suppression(op: string, id: string, compte = 'awa'): Brouillon {
  return { op_uuid: op, type: 'delete', table: T, id, cree_le: '2025-01-01T00:00:00.000Z', compte_id: compte };
}

describe('draft queue', () => {
  it('replaces a draft with the same op_uuid and puts it last', () => {
    let file = ajouterBrouillon([], upsert('a', 'r1'));
    file = ajouterBrouillon(file, upsert('b', 'r2'));
    file = ajouterBrouillon(file, upsert('a', 'r1', { montant: 5 }));
    expect(file.map((b) => [b.op_uuid, b.record?.montant])).toEqual([
      ['b', undefined],
      ['a', 5],
    ]);
  });

  it('lays the account’s drafts over the snapshot: upsert replaces or goes first, delete removes', () => {
    const snapshot = { [T]: [{ id: 'r1', n: 1 }, { id: 'r2', n: 2 }], autre_table: [{ id: 'x' }] };
    const file = [
      upsert('a', 'r1', { n: 10 }),
      upsert('b', 'r3', { n: 3 }),
      suppression('c', 'r2'),
      upsert('d', 'r9', {}, 'moussa'),
      { ...upsert('e', 'r1', { n: 99 }), conflit_distant: { id: 'r1', n: 50 } },
    ];
    const tables = tablesAvecBrouillons(snapshot, [T, 'stocks_avicoles'], file, 'awa');
    expect(tables[T]?.map((e) => [e.id, e.n])).toEqual([
      ['r3', 3],
      ['r1', 10],
    ]);
    expect(tables.stocks_avicoles).toEqual([]);
    expect(snapshot[T]).toHaveLength(2);
    expect(tables).not.toHaveProperty('autre_table');
  });

  it('reads a missing, garbled or foreign queue as empty and says when it could not be stored', () => {
    const s = stockageMemoire();
    expect(lireFile(s)).toEqual([]);
    s.setItem(CLE_FILE, '{pas du json');
    expect(lireFile(s)).toEqual([]);
    s.setItem(CLE_FILE, JSON.stringify([{ op_uuid: 'x' }, upsert('a', 'r1')]));
    expect(lireFile(s).map((b) => b.op_uuid)).toEqual(['a']);
    expect(ecrireFile([upsert('a', 'r1')], s)).toBe(true);
    expect(ecrireFile([upsert('a', 'r1')], stockageMemoire(true))).toBe(false);
    expect(ecrireFile([upsert('a', 'r1')], null)).toBe(false);
  });
});

describe('replay', () => {
  const file = [upsert('a', 'r1'), upsert('b', 'r2', {}, 'moussa'), upsert('c', 'r3'), suppression('d', 'r4')];
  const cas: [string, (m: Mutation) => ReponseEnvoi, { reste: string[]; envoyes: string[]; revoque?: string; horsLigne?: boolean; conflits?: number; refus?: string[] }][] = [
    ['all applied (or already applied)', (m) => ({ ok: true, idempotent: m.op_uuid === 'c' }), { reste: ['b'], envoyes: ['a', 'c', 'd'] }],
    [
      'revoked at the second: the rest stays, what was sent is settled',
      (m) => (m.op_uuid === 'c' ? { ok: false, revoque: true, erreur: 'Session révoquée par le Propriétaire.' } : { ok: true }),
      { reste: ['b', 'c', 'd'], envoyes: ['a', 'c'], revoque: 'Session révoquée par le Propriétaire.' },
    ],
    ['offline from the first: all four stay', () => ({ ok: false, horsLigne: true }), { reste: ['a', 'b', 'c', 'd'], envoyes: ['a'], horsLigne: true }],
    [
      'conflict: kept, marked, not counted as pending',
      (m) => (m.op_uuid === 'a' ? { ok: false, conflit: true, current: { id: 'r1', version_enregistrement: 3 } } : { ok: true }),
      { reste: ['a', 'b'], envoyes: ['a', 'c', 'd'], conflits: 1 },
    ],
    [
      'refused: dropped with its reason',
      (m) => (m.op_uuid === 'd' ? { ok: false, erreur: 'Rôle Opérateur : suppression réservée au Gestionnaire ou au Propriétaire.' } : { ok: true }),
      { reste: ['b'], envoyes: ['a', 'c', 'd'], refus: ['Rôle Opérateur : suppression réservée au Gestionnaire ou au Propriétaire.'] },
    ],
  ];
  it.each(cas)('%s', async (_nom, repondre, attendu) => {
    const envoyes: Mutation[] = [];
    const r = await rejouerFile(file, 'awa', (m) => {
      envoyes.push(m);
      return Promise.resolve(repondre(m));
    });
    expect(envoyes.map((m) => m.op_uuid)).toEqual(attendu.envoyes);
    expect(envoyes.every((m) => !('compte_id' in m))).toBe(true);
    expect(r.file.map((b) => b.op_uuid)).toEqual(attendu.reste);
    expect(r.revoque).toBe(attendu.revoque ?? null);
    expect(r.horsLigne).toBe(attendu.horsLigne ?? false);
    expect(r.conflits).toHaveLength(attendu.conflits ?? 0);
    expect(r.refus.map((x) => x.message)).toEqual(attendu.refus ?? []);
  });

  it('a conflicted draft is rebuilt as a conflict item from storage and is never resent', async () => {
    const r = await rejouerFile([upsert('a', 'r1', { n: 1 })], 'awa', () =>
      Promise.resolve({ ok: false, conflit: true, current: { id: 'r1', n: 2, version_enregistrement: 3 } }),
    );
    const s = stockageMemoire();
    ecrireFile(r.file, s);
    expect(conflitsStockes(lireFile(s), 'awa')).toEqual([
      { id: 'r1', table: T, local: { id: 'r1', n: 1 }, distant: { id: 'r1', n: 2, version_enregistrement: 3 }, source: 'wifi' },
    ]);
    expect(conflitsStockes(lireFile(s), 'moussa')).toEqual([]);
    let envois = 0;
    await rejouerFile(lireFile(s), 'awa', () => {
      envois += 1;
      return Promise.resolve({ ok: true });
    });
    expect(envois).toBe(0);
  });
});
