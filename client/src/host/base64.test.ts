import { describe, expect, it } from 'vitest';
import { base64VersOctets, octetsVersBase64, texteVersBase64 } from './base64';

describe('base64', () => {
  it('encodes with the standard alphabet', () => {
    expect(octetsVersBase64(new Uint8Array([0xfb, 0xff, 0xfe]))).toBe('+//+');
    expect(octetsVersBase64(new Uint8Array([]))).toBe('');
    expect(octetsVersBase64(new Uint8Array([77, 97]))).toBe('TWE=');
  });

  it('round-trips more than one chunk of 32 768 bytes', () => {
    const octets = new Uint8Array(70_000);
    for (let i = 0; i < octets.length; i += 1) octets[i] = (i * 7 + (i >> 8)) & 0xff;
    const base64 = octetsVersBase64(octets);
    expect(base64).toHaveLength(Math.ceil(octets.length / 3) * 4);
    expect(base64VersOctets(base64)).toEqual(octets);
  });

  it('chunking gives the same text as a single conversion', () => {
    const octets = new Uint8Array(32_769).map((_, i) => i % 251);
    let binaire = '';
    for (const o of octets) binaire += String.fromCharCode(o);
    expect(octetsVersBase64(octets)).toBe(btoa(binaire));
  });

  it('encodes a text as its UTF-8 bytes', () => {
    const texte = 'Poulets de chair — alvéoles d\u2019œufs : 12 500 FCFA ✓';
    const base64 = texteVersBase64(texte);
    expect(base64).toBe(btoa(String.fromCharCode(...new TextEncoder().encode(texte))));
    expect(new TextDecoder().decode(base64VersOctets(base64))).toBe(texte);
    expect(texteVersBase64('é')).toBe('w6k=');
  });
});
