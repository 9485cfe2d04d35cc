/** The team's accounts and invitations as the owner manages them on his device. */
import type { Contexte } from '../../records/contexte';
import { texteInstant } from '../../records/contexte';
import { ecrireEntreeJournal } from '../../records/journal';
import { normaliserRole, type Role } from '../../records/roles';
import { cleIdentifiant, estActif, lireComptes, type Compte } from '../../shell/compte/comptes';
import { hacherSecret, nouveauSel } from '../../shell/compte/credentials';
import {
  ajouterInvitation,
  ecrireInvitations,
  faireInvitation,
  lireInvitations,
  tirageCrypto,
  verifierInvitation,
  type Invitation,
} from './invitations';

export const MESSAGE_FORMULAIRE_INCOMPLET =
  "Saisissez le nom complet, l'identifiant, un mot de passe initial (6 caractères min.) et un PIN initial à 6 chiffres.";
export const MESSAGE_IDENTIFIANT_EXISTANT = 'Cet identifiant existe déjà sur cet appareil.';

export interface FormulaireCollaborateur {
  nomComplet: string;
  identifiant: string;
  motDePasse: string;
  pin: string;
  role: Role;
  telephone: string;
}

export type Resultat<T> = ({ ok: true } & T) | { ok: false; message: string };

export interface Horloge {
  maintenant: () => number;
  tirage?: () => number;
}

function stockerInvitation(ctx: Contexte, inv: Invitation) {
  return async () => {
    await ecrireInvitations(ctx, ajouterInvitation(await lireInvitations(ctx), inv));
  };
}

/** Checks the form, hashes the credentials, then stores account, invitation and journal entry together. */
export async function creerCollaborateur(
  ctx: Contexte,
  f: FormulaireCollaborateur,
  utilisateur: string,
  base: string,
  horloge: Horloge = { maintenant: ctx.maintenant },
): Promise<Resultat<{ compte: Compte; invitation: Invitation; message: string }>> {
  const nom = f.nomComplet.trim();
  const identifiant = cleIdentifiant(f.identifiant);
  if (nom === '' || identifiant === '' || f.motDePasse.length < 6 || !/^\d{6}$/.test(f.pin)) {
    return { ok: false, message: MESSAGE_FORMULAIRE_INCOMPLET };
  }
  if ((await lireComptes(ctx.db)).some((c) => cleIdentifiant(c.identifiant) === identifiant)) {
    return { ok: false, message: MESSAGE_IDENTIFIANT_EXISTANT };
  }
  // PBKDF2 runs before the transaction: only database requests may be awaited inside it.
  const sel = nouveauSel();
  const [pinHash, mdpHash] = await Promise.all([hacherSecret(f.pin, sel), hacherSecret(f.motDePasse, sel)]);
  const maintenant = horloge.maintenant();
  const compte: Compte = {
    id: ctx.uuid(),
    identifiant,
    nom_affiche: identifiant,
    nom_complet: nom,
    role: f.role,
    sel_hex: sel,
    pin_hash_hex: pinHash,
    mot_de_passe_hash_hex: mdpHash,
    actif: true,
    premier_acces: true,
    telephone_whatsapp: f.telephone.trim(),
    cree_le: texteInstant(maintenant),
  };
  return ctx.db.transaction('rw', [ctx.db.comptes, ctx.db.meta, ctx.db.journal], async () => {
    // Checked again inside the transaction: two quick submits must not both pass.
    const doublon = (await ctx.db.comptes.toArray()).some((c) => cleIdentifiant(c.identifiant) === identifiant);
    if (doublon) return { ok: false as const, message: MESSAGE_IDENTIFIANT_EXISTANT };
    await ctx.db.comptes.add(compte as unknown as Compte & Record<string, unknown>);
    const invitation = faireInvitation(
      { collaborateur_id: compte.id, identifiant, nom_complet: nom, telephone_whatsapp: compte.telephone_whatsapp ?? '' },
      base,
      maintenant,
      await lireInvitations(ctx),
      horloge.tirage ?? tirageCrypto,
    );
    await stockerInvitation(ctx, invitation)();
    await ecrireEntreeJournal(ctx, utilisateur, 'AJOUT_COLLABORATEUR', identifiant, f.role);
    return {
      ok: true as const,
      compte,
      invitation,
      message: `Collaborateur créé (premier accès protégé). Invitation ${invitation.code} valable 15 minutes prête.`,
    };
  });
}

/** A new invitation for an existing active collaborator. */
export async function inviterCollaborateur(
  ctx: Contexte,
  compte: Compte,
  base: string,
  horloge: Horloge = { maintenant: ctx.maintenant },
): Promise<Resultat<{ invitation: Invitation; message: string }>> {
  if (!estActif(compte) || compte.role === 'proprietaire') return { ok: false, message: 'Ce compte ne peut pas être invité.' };
  return ctx.db.transaction('rw', ctx.db.meta, async () => {
    const invitation = faireInvitation(
      {
        collaborateur_id: compte.id,
        identifiant: compte.identifiant,
        nom_complet: compte.nom_complet,
        telephone_whatsapp: compte.telephone_whatsapp ?? '',
      },
      base,
      horloge.maintenant(),
      await lireInvitations(ctx),
      horloge.tirage ?? tirageCrypto,
    );
    await stockerInvitation(ctx, invitation)();
    return {
      ok: true as const,
      invitation,
      message: `Nouvelle invitation 15 minutes générée pour ${compte.nom_complet} : code ${invitation.code}.`,
    };
  });
}

/** Revokes an active collaborator or re-enables a revoked one; never the owner. */
export async function basculerAcces(ctx: Contexte, id: string, utilisateur: string): Promise<Resultat<{ message: string }>> {
  return ctx.db.transaction('rw', [ctx.db.comptes, ctx.db.journal], async () => {
    const brut = await ctx.db.comptes.get(id);
    if (brut === undefined) return { ok: false as const, message: 'Compte introuvable sur cet appareil.' };
    const compte = brut as unknown as Compte;
    if (normaliserRole(compte.role) === 'proprietaire') {
      return { ok: false as const, message: 'Le compte Propriétaire ne peut pas être révoqué.' };
    }
    const actif = !estActif(compte);
    await ctx.db.comptes.put({ ...brut, actif });
    await ecrireEntreeJournal(ctx, utilisateur, actif ? 'REACTIVATION_COLLAB' : 'REVOCATION_COLLAB', compte.identifiant, compte.role);
    return {
      ok: true as const,
      message: actif ? `Compte ${compte.identifiant} réactivé.` : `Accès de ${compte.identifiant} révoqué immédiatement.`,
    };
  });
}

/** Validates a code typed on the owner's device and marks its invitations used. */
export async function validerCode(ctx: Contexte, saisi: string, maintenant: number): Promise<Resultat<{ message: string }>> {
  const code = saisi.trim();
  if (!/^\d{6}$/.test(code)) return { ok: false, message: "Saisissez le code d'invitation à 6 chiffres." };
  return ctx.db.transaction('rw', [ctx.db.meta, ctx.db.journal], async () => {
    const liste = await lireInvitations(ctx);
    // Newest first: the first match is the newest.
    const inv = liste.find((i) => i.code === code);
    if (inv === undefined) {
      return { ok: false as const, message: "Aucun code d'invitation correspondant trouvé sur cet appareil maître." };
    }
    const verdict = verifierInvitation(inv, code, maintenant);
    if (!verdict.ok) return { ok: false as const, message: verdict.raison === '' ? 'Code refusé.' : verdict.raison };
    await ecrireInvitations(
      ctx,
      liste.map((i) => (i.code === code ? { ...i, statut: 'consommee' } : i)),
    );
    await ecrireEntreeJournal(ctx, inv.identifiant, 'INVITATION_VALIDEE', code, '15min_ok');
    return {
      ok: true as const,
      message: `Invitation ${code} vérifiée et validée pour ${inv.nom_complet} (${inv.identifiant}). Ce collaborateur peut se connecter.`,
    };
  });
}
