/**
 * Owner account and lock: what the frame needs, and nothing else.
 *
 * Start-up (owner's device): `const etat = await lireEtatCompte(ctx)`.
 *   - `etat.courant === null` (no account yet) → `<EcranPremierDemarrage ctx={ctx} onTermine={…} />`
 *   - `etat.verrouille`                        → `<EcranVerrouillage ctx={ctx} raison={etat.raison} onDeverrouille={…} />`
 *   - otherwise the sign-in marker named an active account: `etat.courant` is signed in, show the working frame.
 *   `etat.comptes` is the full account list (key order).
 *
 * Both screens write the sign-in marker before they call back, so the frame
 * only makes the account current, unlocks, clears the reason and shows
 * `accueil`:
 *   - `onTermine(compte, profil)`: the owner was created (account, profile and
 *     the "INITIALISATION" journal entry are stored); the account list is now
 *     `[compte]`; `profil` is the stored organisation profile.
 *   - `onDeverrouille(compte)`: the PIN of this active account was right.
 *   `ctx` is optional on both; without it they open the database themselves.
 *   Each screen is a `<main>` of its own: put it beside the reduced header,
 *   not inside another `<main>`.
 *
 * Wrong PINs are braked per device (`essais.ts`):
 * from the sixth consecutive one the lock screen makes the next try wait
 * 1 s more each time, at most 10 s, with a countdown; the count and the end of
 * the wait are kept in localStorage (`kestor-essais-pin`) and a correct PIN
 * resets them. The frame has nothing to do for it.
 *
 * Lock by hand: `const raison = verrouillerSession()` removes the marker and
 * returns "Session verrouillée manuellement."; the frame sets locked, shows
 * that reason on the lock screen and closes its menus.
 *
 * Auto-lock: call `useVerrouillageAuto({ arme: compte !== null && !verrouille,
 * cle: compte?.id, onVerrouiller: (raison) => … })` once in the frame. While
 * armed it watches pointer and key presses (15-minute inactivity, checked every
 * 15 seconds) and page visibility (15 minutes in the background); when a limit
 * is reached it removes the marker and calls `onVerrouiller` with the reason
 * text to show. Re-arming (unlock, account change) restarts the activity clock.
 */
export type { Compte, EtatCompte } from './comptes';
export { lireEtatCompte, lireComptes, RAISON_DEMARRAGE } from './comptes';
export { hacherSecret, nouveauSel, ITERATIONS_PBKDF2 } from './credentials';
export {
  CLE_MARQUEUR_SESSION,
  lireMarqueurSession,
  verrouillerSession,
  useVerrouillageAuto,
  RAISON_MANUELLE,
  RAISON_INACTIVITE,
  RAISON_ARRIERE_PLAN,
  type OptionsVerrouillageAuto,
} from './session';
export { EcranPremierDemarrage, type ProprietesPremierDemarrage } from './EcranPremierDemarrage';
export { EcranVerrouillage, type ProprietesVerrouillage } from './EcranVerrouillage';
