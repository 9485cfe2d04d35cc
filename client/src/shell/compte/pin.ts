/** PIN entry rules shared by the first-start and lock screens. */

export const LONGUEUR_PIN = 6;

/** What a PIN field keeps of a keystroke: digits only, at most six. */
export function filtrerPin(saisie: string): string {
  return saisie.replace(/\D/g, '').slice(0, LONGUEUR_PIN);
}

export function pinComplet(pin: string): boolean {
  return /^\d{6}$/.test(pin);
}

/**
 * Applies the filter to a PIN input. The field's DOM value is written back
 * too: when a letter is typed the filtered text equals the previous state,
 * no render happens, and the letter would otherwise stay in the field.
 */
export function saisirPin(champ: HTMLInputElement): string {
  const propre = filtrerPin(champ.value);
  if (champ.value !== propre) champ.value = propre;
  return propre;
}
