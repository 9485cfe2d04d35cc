import { describe, expect, it } from 'vitest';
import { champCode, cleCode, codeLibre, codesDe, MODULES, moduleParId, nouvelEnregistrement } from './catalogue';
import { chargerExemples, lireTable, sauverEnregistrement } from './store';
import { baseDeTest } from './testBase';

const HORLOGE = new Date(1795843205909);
const prisDe = (...codes: string[]) => new Set(codes.map(cleCode));
const cinqMille = (debut: number) => Array.from({ length: 5000 }, (_, i) => `X-${String(debut + i).padStart(4, '0')}`);

describe('record codes never repeat within a module', () => {
  it.each<[string, ReadonlySet<string>, string]>([
    ['the clock’s own code when free', prisDe(), 'X-5909'],
    ['the clock’s code taken by another prefix only', prisDe('Y-5909'), 'X-5909'],
    ['the next free number after a taken one', prisDe('X-5909', 'X-5910'), 'X-5911'],
    ['a taken code written with other case and spaces', prisDe(' x-5909 '), 'X-5910'],
    ['wrapping round after 9999', prisDe(...cinqMille(5000).concat(['X-0000'])), 'X-0001'],
    ['a fifth digit once every four-digit code is taken', prisDe(...cinqMille(0), ...cinqMille(5000)), 'X-05909'],
  ])('%s', (_cas, pris, attendu) => {
    expect(codeLibre('X-', HORLOGE, pris)).toBe(attendu);
  });

  it.each(MODULES.map((m) => [m.id, m] as const))('%s: a new record’s code avoids the codes given', (_id, module) => {
    const champ = champCode(module);
    if (champ?.prefixeCode === undefined) throw new Error('champ de code attendu');
    const premier = nouvelEnregistrement(module, HORLOGE)[champ.cle];
    expect(premier).toBe(`${champ.prefixeCode}5909`);
    const second = nouvelEnregistrement(module, HORLOGE, codesDe(module, [{ [champ.cle]: premier }]))[champ.cle];
    expect(second).toBe(`${champ.prefixeCode}5910`);
  });

  it('loads examples under fresh codes where a record already holds theirs, and keeps them otherwise', async () => {
    const { ctx } = await baseDeTest();
    // An earlier export of the examples, imported back and kept after the examples were cleared.
    await sauverEnregistrement(ctx, 'ventes_avicoles', { numero_bon: 'PMR-VT-001' }, 'proprio');
    await sauverEnregistrement(ctx, 'ventes_avicoles', { numero_bon: 'pmr-vt-0000' }, 'proprio');
    await chargerExemples(ctx, 'proprio');
    const codes = (await lireTable(ctx, 'ventes_avicoles')).map((e) => e.numero_bon).sort();
    // The test clock stands still on a millisecond count ending in 0000.
    expect(codes).toEqual(['PMR-VT-0001', 'PMR-VT-001', 'PMR-VT-002', 'PMR-VT-003', 'pmr-vt-0000']);
    const bandes = (await lireTable(ctx, 'bandes_poulailler')).map((e) => e.code_bande).sort();
    expect(bandes).toEqual(['BND-PMR-001', 'BND-PMR-002', 'BND-PMR-003']);
    const m1 = moduleParId('module1');
    if (m1 === undefined) throw new Error('module1');
    expect(codesDe(m1, await lireTable(ctx, 'ventes_avicoles')).size).toBe(5);
  });
});
