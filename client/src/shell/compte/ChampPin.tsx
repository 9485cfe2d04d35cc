import type { Ref } from 'preact';
import { LONGUEUR_PIN, saisirPin } from './pin';

interface Proprietes {
  id: string;
  /** The field's test id; its `id` when not given. */
  testId?: string;
  libelle: string;
  valeur: string;
  /** "off" where the browser has no PIN of this account to offer. */
  autocomplete?: string;
  champ?: Ref<HTMLInputElement>;
  /** Gets the digits kept of the keystroke. */
  onChange: (pin: string) => void;
}

/** A six-digit PIN field, masked, with a number pad on touch screens. */
export function ChampPin({ id, testId = id, libelle, valeur, autocomplete = 'off', champ = null, onChange }: Proprietes) {
  return (
    <div class="kestor-field">
      <label for={id}>{libelle}</label>
      <input
        ref={champ}
        id={id}
        data-testid={testId}
        type="password"
        inputMode="numeric"
        pattern="[0-9]*"
        autocomplete={autocomplete}
        maxLength={LONGUEUR_PIN}
        placeholder="••••••"
        value={valeur}
        onInput={(e) => {
          onChange(saisirPin(e.currentTarget));
        }}
      />
    </div>
  );
}
