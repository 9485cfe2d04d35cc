/** Saving the organisation profile from the settings screen. */
import type { Contexte } from '../records/contexte';
import { ecrireEntreeJournal } from '../records/journal';
import type { ProfilOrganisation } from '../records/profil';
import { CLE_STRUCTURE } from '../records/store';

export const MESSAGE_PROFIL_ENREGISTRE = 'Identité et préférences documentaires enregistrées.';
export const MESSAGE_VISUEL_IMPORTE = 'Visuel importé et activé pour vos documents A4.';
export const MESSAGE_MANUSCRIT =
  'Retour au manuscrit activé : vos documents laissent un espace libre pour signature manuelle.';
export const ERREUR_IMAGE = 'Impossible de charger ce fichier image.';

export function echecProfil(detail: string): string {
  return `Échec de l'enregistrement du profil : ${detail}`;
}

/**
 * Stores the profile under "structure" and journals "MAJ_PARAMETRES" in one
 * transaction: a profile is never saved without its entry, nor the reverse.
 */
export async function sauverProfil(ctx: Contexte, profil: ProfilOrganisation, utilisateur: string): Promise<void> {
  await ctx.db.transaction('rw', [ctx.db.parametres, ctx.db.journal], async () => {
    await ctx.db.parametres.put({ cle: CLE_STRUCTURE, valeur: profil });
    await ecrireEntreeJournal(ctx, utilisateur, 'MAJ_PARAMETRES', CLE_STRUCTURE, profil.nomOrganisme);
  });
}
