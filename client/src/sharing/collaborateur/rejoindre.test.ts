import { describe, expect, it } from 'vitest';
import {
  controlerCode,
  controlerIdentite,
  controlerSecrets,
  filtrerChiffres,
  libelleAppareil,
  MESSAGES,
  planConnexion,
  type SaisieConnexion,
} from './rejoindre';

describe('device label', () => {
  it.each([
    ['Mozilla/5.0 (Linux; Android 12; TECNO KG5) Chrome/120', 'Téléphone / Tablette Android'],
    ['Mozilla/5.0 (Linux; ANDROID 9)', 'Téléphone / Tablette Android'],
    ['Mozilla/5.0 (iPhone; CPU iPhone OS 17_0 like Mac OS X)', 'iPhone / iPad'],
    ['Mozilla/5.0 (iPad; CPU OS 16_0 like Mac OS X)', 'iPhone / iPad'],
    ['Mozilla/5.0 (Windows NT 10.0; Win64; x64)', 'Ordinateur Windows'],
    ['Mozilla/5.0 (Macintosh; Intel Mac OS X 14_0)', 'Ordinateur Mac'],
    ['Mozilla/5.0 (X11; Linux x86_64)', 'Navigateur collaborateur'],
    ['', 'Navigateur collaborateur'],
  ])('%s', (ua, attendu) => {
    expect(libelleAppareil(ua)).toBe(attendu);
  });
});

describe('digit fields', () => {
  it.each([
    ['12a3b4', '1234'],
    ['1234567', '123456'],
    [' 12 34 56 ', '123456'],
    ['abc', ''],
    ['١٢٣', ''],
  ])('%j keeps %j', (saisie, attendu) => {
    expect(filtrerChiffres(saisie)).toBe(attendu);
  });

  it('accepts a code of exactly six digits, spaces around allowed', () => {
    expect(controlerCode(' 123456 ')).toBeNull();
    for (const code of ['', '12345', '1234567', '12345a']) expect(controlerCode(code)).toBe(MESSAGES.codeInvalide);
  });
});

const BONNE: SaisieConnexion = {
  identifiant: ' Awa ',
  mdp: 'initial1',
  pin: '111111',
  nouveauMdp: 'personnel',
  confirmationMdp: 'personnel',
  nouveauPin: '222222',
  confirmationPin: '222222',
};

describe('sign-in checks, in order', () => {
  it.each([
    ['no identifier', { identifiant: '  ', pin: '' }, MESSAGES.identifiantVide],
    ['short PIN', { pin: '12345' }, MESSAGES.pinInvalide],
  ])('before any call: %s', (_nom, changement, attendu) => {
    expect(controlerIdentite({ ...BONNE, ...changement })).toBe(attendu);
  });

  it.each([
    ['no password (first of all)', { mdp: '', nouveauMdp: '' }, MESSAGES.mdpVide],
    ['new password too short', { nouveauMdp: 'abc', confirmationMdp: 'x' }, MESSAGES.nouveauMdpCourt],
    ['password confirmation differs', { confirmationMdp: 'autre!', nouveauPin: '' }, MESSAGES.confirmationMdp],
    ['new password is the initial one', { nouveauMdp: 'initial1', confirmationMdp: 'initial1', nouveauPin: '1' }, MESSAGES.mdpIdentique],
    ['new PIN not six digits', { nouveauPin: '22222', confirmationPin: '' }, MESSAGES.nouveauPinInvalide],
    ['PIN confirmation differs', { confirmationPin: '333333' }, MESSAGES.confirmationPin],
    ['new PIN is the initial one', { nouveauPin: '111111', confirmationPin: '111111' }, MESSAGES.pinIdentique],
    ['everything right', {}, null],
  ])('at first access: %s', (_nom, changement, attendu) => {
    expect(controlerSecrets({ ...BONNE, ...changement }, true, true)).toBe(attendu);
  });

  it('asks nothing new outside first access, and no password of an account without one', () => {
    expect(controlerSecrets({ ...BONNE, nouveauMdp: '', nouveauPin: '' }, true, false)).toBeNull();
    expect(controlerSecrets({ ...BONNE, mdp: '' }, false, false)).toBeNull();
  });
});

describe('sign-in body', () => {
  const contexte = { sel: 'aa'.repeat(16), avecMdp: true, codeInvite: '123456', appareil: 'Ordinateur Mac' };
  const hashesDe = (plan: ReturnType<typeof planConnexion>) => plan.demandes.map((d) => `h(${d.secret},${d.selHex.slice(0, 2)})`);

  it('at first access: four hashes, the new ones under a fresh salt, no clear secret', () => {
    const plan = planConnexion(BONNE, contexte, () => 'bb'.repeat(16));
    const corps = plan.assembler(hashesDe(plan));
    expect(corps).toEqual({
      identifiant: 'awa',
      pin_hash_hex: 'h(111111,aa)',
      mot_de_passe_hash_hex: 'h(initial1,aa)',
      code_invite: '123456',
      nouveau_sel_hex: 'bb'.repeat(16),
      nouveau_pin_hash_hex: 'h(222222,bb)',
      nouveau_mdp_hash_hex: 'h(personnel,bb)',
      device_label: 'Ordinateur Mac',
    });
    expect(JSON.stringify(corps)).not.toMatch(/"(111111|initial1|222222|personnel)"/);
  });

  it('a PIN-only account outside first access: one hash, every other field empty', () => {
    const plan = planConnexion({ ...BONNE, nouveauMdp: '', nouveauPin: '' }, { ...contexte, avecMdp: false, codeInvite: '' });
    expect(plan.demandes).toHaveLength(1);
    expect(plan.assembler(['h'])).toMatchObject({
      pin_hash_hex: 'h',
      mot_de_passe_hash_hex: '',
      nouveau_sel_hex: '',
      nouveau_pin_hash_hex: '',
      nouveau_mdp_hash_hex: '',
      code_invite: '',
    });
  });
});
