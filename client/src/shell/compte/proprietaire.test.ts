import { afterEach, describe, expect, it, vi } from 'vitest';
import { verifierJournal } from '../../records/journal';
import { baseDeTest, DEBUT_MS } from '../../records/testBase';
import { hacherSecret } from './credentials';
import {
  CLE_BROUILLON,
  construireProfil,
  creerProprietaire,
  ecrireBrouillon,
  lireBrouillon,
  validerPremierDemarrage,
  valeursInitiales,
  type BrouillonAssistant,
} from './proprietaire';
import { CLE_MARQUEUR_SESSION } from './session';

afterEach(() => {
  vi.unstubAllGlobals();
  localStorage.clear();
  sessionStorage.clear();
});

describe('form memory', () => {
  it.each([
    ['nothing stored', null, valeursInitiales()],
    ['not JSON', '{etape', valeursInitiales()],
    ['not an object', '"texte"', valeursInitiales()],
    [
      'every value of its type',
      JSON.stringify({ etape: 2, identifiant: 'Awa', nomOrganisme: 'Ferme du Pool', paysCode: 'SN', villeSignature: 'Thiès', signataireNom: 'Awa Diop', signataireFonction: '' }),
      { etape: 2, identifiant: 'Awa', nomOrganisme: 'Ferme du Pool', paysCode: 'SN', villeSignature: 'Thiès', signataireNom: 'Awa Diop', signataireFonction: '' },
    ],
    [
      'values of the wrong type are skipped one by one',
      JSON.stringify({ etape: '2', identifiant: 42, nomOrganisme: 'Ferme', villeSignature: null }),
      { ...valeursInitiales(), nomOrganisme: 'Ferme' },
    ],
    ['a step that does not exist', JSON.stringify({ etape: 7 }), valeursInitiales()],
  ])('restores %s', (_nom, stocke, attendu) => {
    if (stocke !== null) localStorage.setItem(CLE_BROUILLON, stocke);
    expect(lireBrouillon()).toEqual(attendu);
  });

  it('writes the step and the six texts only, and reads them back', () => {
    const valeurs: BrouillonAssistant = { ...valeursInitiales(), etape: 2, nomOrganisme: 'Ferme' };
    // Whatever else an object passed in may carry never reaches the storage.
    ecrireBrouillon({ ...valeurs, pin: '482913' } as BrouillonAssistant);
    const texte = localStorage.getItem(CLE_BROUILLON) ?? '';
    expect(Object.keys(JSON.parse(texte) as object).sort()).toEqual(
      ['etape', 'identifiant', 'nomOrganisme', 'paysCode', 'signataireFonction', 'signataireNom', 'villeSignature'],
    );
    expect(texte).not.toContain('482913');
    expect(lireBrouillon()).toEqual(valeurs);
  });

  it('works without storage when localStorage refuses access', () => {
    const refus = () => {
      throw new DOMException('refusé', 'SecurityError');
    };
    vi.stubGlobal('localStorage', { getItem: refus, setItem: refus, removeItem: refus });
    expect(() => {
      ecrireBrouillon(valeursInitiales());
    }).not.toThrow();
    expect(lireBrouillon()).toEqual(valeursInitiales());
  });
});

describe('validation', () => {
  it.each([
    ['', '12', "L'identifiant Propriétaire est obligatoire."],
    ['   ', '123456', "L'identifiant Propriétaire est obligatoire."],
    ['proprietaire', '', 'Le code PIN doit comporter exactement 6 chiffres.'],
    ['proprietaire', '12345', 'Le code PIN doit comporter exactement 6 chiffres.'],
    ['proprietaire', '12345a', 'Le code PIN doit comporter exactement 6 chiffres.'],
    ['proprietaire', '1234567', 'Le code PIN doit comporter exactement 6 chiffres.'],
    [' Awa ', '123456', null],
  ])('identifier %j with PIN %j → %s', (identifiant, pin, message) => {
    expect(validerPremierDemarrage(identifiant, pin)).toBe(message);
  });
});

describe('organisation profile', () => {
  it('from step 1 only: "Mon Entreprise", Brazzaville, the field\'s "Le Directeur" and no signatory', () => {
    expect(construireProfil(valeursInitiales())).toEqual({
      nomOrganisme: 'Mon Entreprise',
      niveaux: [],
      paysCode: 'CG',
      devise: 'FCFA',
      mentionsDroite: 'République du Congo\nDevise : FCFA (XAF)',
      villeSignature: 'Brazzaville',
      signataireTitre: '',
      signataireNom: '',
      signataireFonction: 'Le Directeur',
      afficherLogo: false,
      apposerSignature: false,
      apposerCachet: false,
    });
  });

  it.each([
    ['an emptied function becomes "Le Responsable"', { signataireFonction: '  ' }, { signataireFonction: 'Le Responsable' }],
    ['an emptied city becomes Brazzaville', { villeSignature: '' }, { villeSignature: 'Brazzaville' }],
    [
      'texts are trimmed',
      { nomOrganisme: '  Ferme du Pool ', signataireNom: ' Awa Diop ', signataireFonction: ' Gérante ' },
      { nomOrganisme: 'Ferme du Pool', signataireNom: 'Awa Diop', signataireFonction: 'Gérante' },
    ],
    [
      'the country sets code, currency and header mention',
      { paysCode: 'CD' },
      { paysCode: 'CD', devise: 'CDF', mentionsDroite: 'République démocratique du Congo\nDevise : CDF (CDF)' },
    ],
    ['an unknown country is the Republic of the Congo', { paysCode: 'XX' }, { paysCode: 'CG', devise: 'FCFA' }],
  ])('%s', (_nom, saisie, attendu) => {
    expect(construireProfil({ ...valeursInitiales(), ...saisie })).toMatchObject(attendu);
  });
});

describe('owner creation', () => {
  it('stores the account, the profile and the "INITIALISATION" entry, then writes the sign-in marker', async () => {
    const { ctx } = await baseDeTest();
    const profil = construireProfil({ ...valeursInitiales(), nomOrganisme: 'Ferme du Pool' });
    const compte = await creerProprietaire(ctx, '  Awa ', '482913', profil);

    expect(compte).toMatchObject({
      identifiant: 'Awa',
      nom_affiche: 'Awa',
      nom_complet: 'Awa',
      role: 'proprietaire',
      actif: true,
      cree_le: new Date(DEBUT_MS).toISOString(),
    });
    expect(compte.sel_hex).toMatch(/^[0-9a-f]{32}$/);
    expect(compte.pin_hash_hex).toBe(await hacherSecret('482913', compte.sel_hex));
    expect(compte).not.toHaveProperty('mot_de_passe_hash_hex');
    expect(await ctx.db.comptes.toArray()).toEqual([compte]);
    expect(await ctx.db.parametres.get('structure')).toEqual({ cle: 'structure', valeur: profil });

    const journal = await ctx.db.journal.toArray();
    expect(journal).toHaveLength(1);
    expect(journal[0]).toMatchObject({ utilisateur: 'Awa', action: 'INITIALISATION', cible: 'appareil_maitre', details: 'Ferme du Pool' });
    expect(await verifierJournal(ctx.db)).toEqual({ intact: true, total: 1 });
    expect(sessionStorage.getItem(CLE_MARQUEUR_SESSION)).toBe(compte.id);
  });

  it('names the owner after the signatory when one is given', async () => {
    const { ctx } = await baseDeTest();
    const profil = construireProfil({ ...valeursInitiales(), signataireNom: 'Awa Diop' });
    expect((await creerProprietaire(ctx, 'proprietaire', '482913', profil)).nom_complet).toBe('Awa Diop');
  });

  it('leaves nothing behind and signs nobody in when a write is refused', async () => {
    const { ctx } = await baseDeTest();
    let appels = 0;
    // The first id is the account's; the second is asked for by the journal append, inside the transaction.
    const fragile = {
      ...ctx,
      uuid: () => {
        appels += 1;
        if (appels === 2) throw new Error('Quota dépassé');
        return ctx.uuid();
      },
    };
    await expect(creerProprietaire(fragile, 'proprietaire', '482913', construireProfil(valeursInitiales()))).rejects.toThrow(
      'Quota dépassé',
    );
    expect(await ctx.db.comptes.count()).toBe(0);
    expect(await ctx.db.parametres.count()).toBe(0);
    expect(await ctx.db.journal.count()).toBe(0);
    expect(sessionStorage.getItem(CLE_MARQUEUR_SESSION)).toBeNull();
  });
});
