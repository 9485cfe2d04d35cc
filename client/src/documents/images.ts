/** Image data URLs as the PDF engine sees them: which formats it embeds as they are. */

export function base64VersOctets(base64: string): Uint8Array {
  const binaire = atob(base64);
  const octets = new Uint8Array(binaire.length);
  for (let i = 0; i < binaire.length; i += 1) octets[i] = binaire.charCodeAt(i);
  return octets;
}

/** PNG or JPEG by their first bytes, the only formats the engine embeds. */
export function formatImage(dataUrl: string): 'png' | 'jpeg' | 'autre' {
  const virgule = dataUrl.indexOf(',');
  if (!dataUrl.startsWith('data:') || virgule < 0) return 'autre';
  const entete = dataUrl.slice(0, virgule);
  let octets: Uint8Array;
  try {
    octets = entete.endsWith(';base64')
      ? base64VersOctets(dataUrl.slice(virgule + 1, virgule + 1 + 16))
      : new TextEncoder().encode(decodeURIComponent(dataUrl.slice(virgule + 1, virgule + 1 + 24)));
  } catch {
    return 'autre';
  }
  if (octets[0] === 0x89 && octets[1] === 0x50 && octets[2] === 0x4e && octets[3] === 0x47) return 'png';
  if (octets[0] === 0xff && octets[1] === 0xd8 && octets[2] === 0xff) return 'jpeg';
  return 'autre';
}
