/**
 * Reading the character map of a TrueType font: which code points it draws.
 * Documents use it to replace, before rendering, every character that the
 * embedded fonts lack (the engine would otherwise print an empty box).
 */

function lecteur(octets: Uint8Array) {
  const vue = new DataView(octets.buffer, octets.byteOffset, octets.byteLength);
  return {
    u16: (p: number) => vue.getUint16(p),
    i16: (p: number) => vue.getInt16(p),
    u32: (p: number) => vue.getUint32(p),
  };
}

/** Code points mapped to a real glyph by the font's Unicode cmap subtables (formats 4 and 12). */
export function pointsDeCode(octets: Uint8Array): Set<number> {
  const l = lecteur(octets);
  const tables = l.u16(4);
  let cmap = -1;
  for (let i = 0; i < tables; i += 1) {
    const entree = 12 + i * 16;
    const tag = String.fromCharCode(octets[entree] ?? 0, octets[entree + 1] ?? 0, octets[entree + 2] ?? 0, octets[entree + 3] ?? 0);
    if (tag === 'cmap') cmap = l.u32(entree + 8);
  }
  if (cmap < 0) throw new Error('Police sans table cmap');
  const points = new Set<number>();
  const sousTables = l.u16(cmap + 2);
  for (let i = 0; i < sousTables; i += 1) {
    const plateforme = l.u16(cmap + 4 + i * 8);
    const codage = l.u16(cmap + 6 + i * 8);
    const unicode = plateforme === 0 || (plateforme === 3 && (codage === 1 || codage === 10));
    if (!unicode) continue;
    const debut = cmap + l.u32(cmap + 8 + i * 8);
    const format = l.u16(debut);
    if (format === 4) lireFormat4(l, debut, points);
    else if (format === 12) lireFormat12(l, debut, points);
  }
  return points;
}

function lireFormat4(l: ReturnType<typeof lecteur>, debut: number, points: Set<number>): void {
  const segments = l.u16(debut + 6) / 2;
  const fins = debut + 14;
  const debuts = fins + segments * 2 + 2;
  const deltas = debuts + segments * 2;
  const decalages = deltas + segments * 2;
  for (let s = 0; s < segments; s += 1) {
    const fin = l.u16(fins + s * 2);
    const premier = l.u16(debuts + s * 2);
    const delta = l.i16(deltas + s * 2);
    const decalage = l.u16(decalages + s * 2);
    for (let c = premier; c <= fin && c !== 0xffff; c += 1) {
      let glyphe: number;
      if (decalage === 0) glyphe = (c + delta) & 0xffff;
      else {
        const brut = l.u16(decalages + s * 2 + decalage + (c - premier) * 2);
        glyphe = brut === 0 ? 0 : (brut + delta) & 0xffff;
      }
      if (glyphe !== 0) points.add(c);
    }
  }
}

function lireFormat12(l: ReturnType<typeof lecteur>, debut: number, points: Set<number>): void {
  const groupes = l.u32(debut + 12);
  for (let g = 0; g < groupes; g += 1) {
    const p = debut + 16 + g * 12;
    const premier = l.u32(p);
    const fin = l.u32(p + 4);
    const glyphe = l.u32(p + 8);
    for (let c = premier; c <= fin; c += 1) if (glyphe + (c - premier) !== 0) points.add(c);
  }
}
