// Accounts written into the browser's real IndexedDB with the client's own
// database module and credential hash, as team management writes them.
import type { Role } from '../../client/src/records/roles';
import { creerContexte, texteInstant } from '../../client/src/records/contexte';
import { ouvrirBase } from '../../client/src/records/db';
import { hacherSecret, nouveauSel } from '../../client/src/shell/compte/credentials';

/** Adds an active account and returns its id. */
export async function ajouterCompte(identifiant: string, pin: string, role: Role): Promise<string> {
  const db = await ouvrirBase();
  try {
    const ctx = creerContexte(db);
    const sel = nouveauSel();
    const id = ctx.uuid();
    await db.comptes.add({
      id,
      identifiant,
      nom_affiche: identifiant,
      nom_complet: identifiant,
      role,
      sel_hex: sel,
      pin_hash_hex: await hacherSecret(pin, sel),
      actif: true,
      cree_le: texteInstant(ctx.maintenant()),
    });
    return id;
  } finally {
    db.close();
  }
}
