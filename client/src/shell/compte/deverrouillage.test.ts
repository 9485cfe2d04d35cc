// @vitest-environment node
import { describe, expect, it } from 'vitest';
import type { Compte } from './comptes';
import { comptesAuChoix, controlerDeverrouillage, identifiantInitial, statutPin } from './deverrouillage';

function compte(id: string, identifiant: string, actif = true, role: Compte['role'] = 'gestionnaire'): Compte {
  return {
    id,
    identifiant,
    nom_affiche: identifiant,
    nom_complet: identifiant,
    role,
    sel_hex: '',
    pin_hash_hex: '',
    actif,
    cree_le: '',
  };
}

const PROPRIETAIRE = compte('a1', 'proprietaire');
const REVOQUE = compte('b2', 'awa', false);
const COMPTES = [PROPRIETAIRE, REVOQUE];

describe('unlock checks, in their order', () => {
  it.each([
    ['empty account, bad PIN: the account first', '', '12', 'Sélectionnez ou saisissez votre identifiant.'],
    ['spaces only', '   ', '482913', 'Sélectionnez ou saisissez votre identifiant.'],
    ['unknown account, short PIN: the PIN first', 'inconnu', '48291', 'Saisissez votre code PIN personnel à 6 chiffres.'],
    ['unknown account', 'inconnu', '482913', 'Identifiant introuvable sur cet appareil.'],
    ['revoked account, refused before any hash', 'awa', '482913', 'Ce compte a été révoqué par le Propriétaire.'],
  ])('%s', (_nom, saisie, pin, message) => {
    expect(controlerDeverrouillage(COMPTES, saisie, pin)).toEqual({ ok: false, message });
  });

  it.each(['proprietaire', ' Proprietaire ', 'PROPRIETAIRE\t'])('finds the account for %j, whatever its case and spaces', (saisie) => {
    expect(controlerDeverrouillage(COMPTES, saisie, '482913')).toEqual({ ok: true, compte: PROPRIETAIRE });
  });

  it('matches a stored identifier that has capitals', () => {
    const awa = compte('c3', 'Awa.Diop');
    expect(controlerDeverrouillage([awa], 'awa.diop', '000000')).toEqual({ ok: true, compte: awa });
  });
});

describe('account field', () => {
  const OWNER = compte('f9', 'awa.diop', true, 'proprietaire');
  const KOFI = compte('0a', 'kofi');
  const ZOE = compte('3c', 'zoe');

  it.each([
    ['no one signed in here yet: the owner, whose id sorts last', null, 'awa.diop'],
    ['the account last signed in here', '3c', 'zoe'],
    ['the last one was revoked since: the owner', 'r1', 'awa.diop'],
    ['the last one was deleted since: the owner', 'gone', 'awa.diop'],
  ])('preselects %s', (_nom, dernier, initial) => {
    expect(identifiantInitial([KOFI, ZOE, compte('r1', 'ancien', false, 'operateur'), OWNER], dernier)).toBe(initial);
  });

  it.each([
    ['no account', [], null, ''],
    ['one active account', [PROPRIETAIRE], null, 'proprietaire'],
    ['one active, one revoked: still a text field', [REVOQUE, PROPRIETAIRE], null, 'proprietaire'],
    ['only revoked accounts: the first one', [REVOQUE], null, 'awa'],
    ['two active accounts: a select of them', [PROPRIETAIRE, compte('c3', 'awa'), REVOQUE], ['proprietaire', 'awa'], 'proprietaire'],
  ])('%s', (_nom, comptes: Compte[], choix, initial) => {
    expect(comptesAuChoix(comptes)?.map((c) => c.identifiant) ?? null).toEqual(choix);
    expect(identifiantInitial(comptes)).toBe(initial);
  });
});

describe('PIN status', () => {
  it.each([
    [0, false, 'Saisissez vos 6 chiffres'],
    [1, false, '1 / 6 chiffres saisis'],
    [5, false, '5 / 6 chiffres saisis'],
    [6, false, 'PIN complet — prêt à déverrouiller'],
    [6, true, 'Vérification sécurisée…'],
  ])('%i digits, verifying %s → %s', (n, verification, texte) => {
    expect(statutPin(n, verification)).toBe(texte);
  });
});
