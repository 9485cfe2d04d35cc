/** Start-up reads of the frame that belong to no screen. */
import type { Contexte } from '../records/contexte';
import { creerContexte } from '../records/contexte';
import { ouvrirBase } from '../records/db';
import { profilAvecDefauts, type ProfilOrganisation } from '../records/profil';
import { CLE_STRUCTURE } from '../records/store';

/** The real database of this browser or window. */
export async function contexteParDefaut(): Promise<Contexte> {
  return creerContexte(await ouvrirBase());
}

/** The stored organisation profile laid over the defaults. */
export async function lireProfil(ctx: Contexte): Promise<ProfilOrganisation> {
  const ligne = await ctx.db.parametres.get(CLE_STRUCTURE);
  return profilAvecDefauts(ligne?.valeur);
}
