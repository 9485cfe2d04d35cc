/** Test helper: account records with a real credential hash, computed once per PIN and salt. */
import type { Compte } from './comptes';
import { hacherSecret } from './credentials';

export const SEL_TEST = '00112233445566778899aabbccddeeff';

const hashes = new Map<string, Promise<string>>();

export async function compteDeTest(champs: Partial<Compte> & { id: string; identifiant: string }, pin = '482913'): Promise<Compte> {
  let hash = hashes.get(pin);
  if (hash === undefined) {
    hash = hacherSecret(pin, SEL_TEST);
    hashes.set(pin, hash);
  }
  return {
    nom_affiche: champs.identifiant,
    nom_complet: champs.identifiant,
    role: 'proprietaire',
    sel_hex: SEL_TEST,
    pin_hash_hex: await hash,
    actif: true,
    cree_le: '2026-11-28T05:30:00.000Z',
    ...champs,
  };
}
