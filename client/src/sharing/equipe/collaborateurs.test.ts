// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { baseDeTest, type BaseDeTest } from '../../records/testBase';
import type { Compte } from '../../shell/compte/comptes';
import { basculerAcces, creerCollaborateur, inviterCollaborateur, validerCode } from './collaborateurs';

const AWA = { nomComplet: '  Awa Diallo ', identifiant: '  AWA.D ', motDePasse: 'secret', pin: '123456', role: 'operateur' as const, telephone: ' +242 06 ' };

async function journal(b: BaseDeTest): Promise<string[]> {
  return (await b.ctx.db.journal.orderBy('horodatage').toArray()).map((e) => `${e.utilisateur} ${e.action} ${e.cible} ${e.details}`);
}

describe('collaborators', () => {
  it('stores a trimmed, lower-cased identifier, refuses its case variant and incomplete forms', async () => {
    const b = await baseDeTest();
    const horloge = { maintenant: () => b.horloge.ms, tirage: () => 42 };
    const r = await creerCollaborateur(b.ctx, AWA, 'chef', 'http://192.168.1.5:47820/', horloge);
    expect(r).toMatchObject({ ok: true, message: 'Collaborateur créé (premier accès protégé). Invitation 000042 valable 15 minutes prête.' });
    const [compte] = (await b.ctx.db.comptes.toArray()) as unknown as Compte[];
    expect(compte).toMatchObject({ identifiant: 'awa.d', nom_affiche: 'awa.d', nom_complet: 'Awa Diallo', role: 'operateur', actif: true, premier_acces: true, telephone_whatsapp: '+242 06' });
    expect(compte?.pin_hash_hex).toMatch(/^[0-9a-f]{64}$/);
    expect(compte?.mot_de_passe_hash_hex).not.toBe(compte?.pin_hash_hex);
    expect(r.ok && r.invitation.lien_local).toBe('http://192.168.1.5:47820/rejoindre-equipe?invite=000042');

    expect(await creerCollaborateur(b.ctx, { ...AWA, identifiant: 'Awa.D' }, 'chef', 'http://x', horloge)).toEqual({
      ok: false,
      message: 'Cet identifiant existe déjà sur cet appareil.',
    });
    const incomplet = "Saisissez le nom complet, l'identifiant, un mot de passe initial (6 caractères min.) et un PIN initial à 6 chiffres.";
    for (const defaut of [{ motDePasse: '12345' }, { pin: '12345' }, { pin: '12345a' }, { nomComplet: '  ' }, { identifiant: ' ' }]) {
      expect(await creerCollaborateur(b.ctx, { ...AWA, identifiant: 'autre', ...defaut }, 'chef', 'http://x', horloge)).toEqual({ ok: false, message: incomplet });
    }
    expect(await b.ctx.db.comptes.count()).toBe(1);
    expect(await journal(b)).toEqual(['chef AJOUT_COLLABORATEUR awa.d operateur']);
  });

  it('validates a code once, forgets the oldest of 31, never revokes the owner', async () => {
    const b = await baseDeTest();
    const compte = { id: 'c1', identifiant: 'awa', nom_complet: 'Awa', role: 'operateur', actif: true, sel_hex: '', pin_hash_hex: '', nom_affiche: 'awa', cree_le: '' } as Compte;
    await b.ctx.db.comptes.bulkPut([compte as never, { id: 'm', identifiant: 'chef', role: 'proprietaire', actif: true }]);
    let n = 0;
    const horloge = { maintenant: () => b.horloge.ms, tirage: () => 100_000 + n++ };
    for (let i = 0; i < 31; i += 1) await inviterCollaborateur(b.ctx, compte, 'http://x', horloge);

    expect(await validerCode(b.ctx, '100000', b.horloge.ms)).toEqual({ ok: false, message: "Aucun code d'invitation correspondant trouvé sur cet appareil maître." });
    expect(await validerCode(b.ctx, '1234', b.horloge.ms)).toEqual({ ok: false, message: "Saisissez le code d'invitation à 6 chiffres." });
    expect(await validerCode(b.ctx, ' 100030 ', b.horloge.ms)).toEqual({
      ok: true,
      message: 'Invitation 100030 vérifiée et validée pour Awa (awa). Ce collaborateur peut se connecter.',
    });
    expect(await validerCode(b.ctx, '100030', b.horloge.ms)).toEqual({ ok: false, message: 'Cette invitation a déjà été utilisée.' });

    expect(await basculerAcces(b.ctx, 'm', 'chef')).toMatchObject({ ok: false });
    expect(await basculerAcces(b.ctx, 'c1', 'chef')).toEqual({ ok: true, message: 'Accès de awa révoqué immédiatement.' });
    expect(await basculerAcces(b.ctx, 'c1', 'chef')).toEqual({ ok: true, message: 'Compte awa réactivé.' });
    expect(await journal(b)).toEqual([
      'awa INVITATION_VALIDEE 100030 15min_ok',
      'chef REVOCATION_COLLAB awa operateur',
      'chef REACTIVATION_COLLAB awa operateur',
    ]);
  });
});
