/** The owner account and lock of `compte/` as the frame's access object. */
import {
  EcranPremierDemarrage,
  EcranVerrouillage,
  lireEtatCompte,
  useVerrouillageAuto,
  verrouillerSession,
  type Compte,
} from './compte';
import type { AccesCompte } from './acces';

export const ACCES_COMPTE: AccesCompte<Compte> = {
  demarrer: lireEtatCompte,
  verrouillerSession,
  PremierDemarrage: EcranPremierDemarrage,
  // The lock screen reads the accounts itself each time it is shown, not the
  // list read at start: an account added or revoked since then counts as it is now.
  Verrouillage: ({ ctx, raison, onDeverrouille }) => <EcranVerrouillage ctx={ctx} raison={raison} onDeverrouille={onDeverrouille} />,
  useVerrouillageAuto,
};
