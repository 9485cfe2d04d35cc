import { describe, expect, it } from 'vitest';
import { baseDeTest } from '../records/testBase';
import { chargerExemples, sauverEnregistrement } from '../records/store';
import { compterEnregistrements, compterTables, totalEnregistrements } from './compteurs';

describe('compterEnregistrements', () => {
  it('compte zéro partout sur une base neuve', async () => {
    const { ctx } = await baseDeTest();
    const n = await compterEnregistrements(ctx);
    expect(n).toEqual({ module1: 0, module2: 0, module3: 0, module4: 0, module5: 0 });
    expect(totalEnregistrements(n)).toBe(0);
  });

  it('compte les exemples (3 par module) mais pas les fiches de formation', async () => {
    const { ctx } = await baseDeTest();
    await chargerExemples(ctx, 'proprietaire');
    await sauverEnregistrement(ctx, 'ventes_avicoles', { nom_client: 'Exercice' }, 'proprietaire', true);
    const n = await compterEnregistrements(ctx);
    expect(n).toEqual({ module1: 3, module2: 3, module3: 3, module4: 3, module5: 3 });
    expect(totalEnregistrements(n)).toBe(15);
  });
});

it('compterTables lit les tables d’un instantané et ignore ce qui n’est pas une liste', () => {
  const n = compterTables({
    ventes_avicoles: [{ id: 'a' }, { id: 'b', est_formation: true }, { id: 'c', est_formation: false }],
    caisse_avicole: 'pas une liste',
  });
  expect(n.module1).toBe(2);
  expect(n.module5).toBe(0);
  expect(totalEnregistrements(n)).toBe(2);
});
