import { describe, expect, it } from 'vitest';
import { conversionNecessaire } from './images';

describe('imported images', () => {
  it.each([
    ['a PNG within 1600 px is kept', 'image/png', 1600, 900, null],
    ['a JPEG within 1600 px is kept', 'image/jpeg', 800, 1600, null],
    ['a WebP becomes PNG at its size', 'image/webp', 300, 120, { format: 'image/png', largeur: 300, hauteur: 120 }],
    ['an unknown type becomes PNG', '', 10, 10, { format: 'image/png', largeur: 10, hauteur: 10 }],
    ['a large PNG is scaled on its long side', 'image/png', 4000, 3000, { format: 'image/png', largeur: 1600, hauteur: 1200 }],
    ['a large JPEG stays JPEG', 'image/jpeg', 3000, 4000, { format: 'image/jpeg', largeur: 1200, hauteur: 1600 }],
    ['a large WebP is scaled and becomes PNG', 'image/webp', 6400, 10, { format: 'image/png', largeur: 1600, hauteur: 3 }],
    ['a thin strip keeps at least one pixel', 'image/png', 100000, 10, { format: 'image/png', largeur: 1600, hauteur: 1 }],
  ])('%s', (_cas, type, largeur, hauteur, attendu) => {
    expect(conversionNecessaire(type, largeur, hauteur)).toEqual(attendu);
  });
});
