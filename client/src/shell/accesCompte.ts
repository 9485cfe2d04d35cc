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
  Verrouillage: EcranVerrouillage,
  useVerrouillageAuto,
};
