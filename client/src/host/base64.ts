/** Base64 helpers: standard alphabet, UTF-8 for texts. */

/**
 * String.fromCharCode takes its arguments on the stack: converting a large
 * array at once overflows it, hence chunks of this many bytes.
 */
const TAILLE_TRANCHE = 32768;

export function octetsVersBase64(octets: Uint8Array): string {
  let binaire = '';
  for (let debut = 0; debut < octets.length; debut += TAILLE_TRANCHE) {
    binaire += String.fromCharCode(...octets.subarray(debut, debut + TAILLE_TRANCHE));
  }
  return btoa(binaire);
}

export function texteVersBase64(texte: string): string {
  return octetsVersBase64(new TextEncoder().encode(texte));
}

export function base64VersOctets(base64: string): Uint8Array<ArrayBuffer> {
  const binaire = atob(base64);
  const octets = new Uint8Array(binaire.length);
  for (let i = 0; i < binaire.length; i += 1) {
    octets[i] = binaire.charCodeAt(i);
  }
  return octets;
}
