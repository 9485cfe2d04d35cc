import { describe, expect, it } from 'vitest';
import { MODULES } from '../records/catalogue';
import { tableEnMemoire } from '../records/lecture';
import { chargerExemples, sauverEnregistrement } from '../records/store';
import { baseDeTest } from '../records/testBase';
import { enregistrementsEnMemoire } from './donnees';
import { DELAI_PRECHARGEMENT_MS, prechargerModules } from './prechargement';

const attendre = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

async function jusqua(condition: () => boolean, limiteMs = 5000): Promise<void> {
  const fin = Date.now() + limiteMs;
  while (!condition()) {
    if (Date.now() > fin) throw new Error('condition jamais remplie');
    await attendre(10);
  }
}

describe('reading the module tables ahead', () => {
  it('prepares every module list of the mode, so that a screen finds it without reading', async () => {
    const b = await baseDeTest();
    await chargerExemples(b.ctx, 'proprietaire');
    await sauverEnregistrement(b.ctx, 'ventes_avicoles', { nom_client: 'Exercice' }, 'proprietaire', true);
    const arreter = prechargerModules(b.ctx, false, 'FCFA');
    expect(tableEnMemoire(b.ctx, 'ventes_avicoles')).toBeUndefined();
    await jusqua(() => MODULES.every((m) => tableEnMemoire(b.ctx, m.table) !== undefined));
    arreter();

    const ventes = enregistrementsEnMemoire(b.ctx, 'ventes_avicoles', false);
    expect(ventes?.map((e) => e.id).sort()).toEqual(['ex-module1-1', 'ex-module1-2', 'ex-module1-3']);
    // A change drops the copy: the screen reads the table again.
    await sauverEnregistrement(b.ctx, 'ventes_avicoles', { nom_client: 'Awa' }, 'proprietaire');
    expect(enregistrementsEnMemoire(b.ctx, 'ventes_avicoles', false)).toBeUndefined();
  });

  it('reads nothing once stopped', async () => {
    const b = await baseDeTest();
    await chargerExemples(b.ctx, 'proprietaire');
    prechargerModules(b.ctx, false, 'FCFA')();
    await attendre(DELAI_PRECHARGEMENT_MS + 300);
    expect(MODULES.map((m) => tableEnMemoire(b.ctx, m.table))).toEqual(MODULES.map(() => undefined));
  });
});
