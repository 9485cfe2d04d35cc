import { describe, expect, it } from 'vitest';
import { PAYS, changerPays, paysParCode, profilAvecDefauts, profilDefaut } from './profil';

const DEFAUTS = {
  nomOrganisme: 'Mon Entreprise',
  niveaux: [],
  paysCode: 'CG',
  devise: 'FCFA',
  mentionsDroite: 'République du Congo\nDevise : FCFA (XAF)',
  villeSignature: 'Brazzaville',
  signataireTitre: '',
  signataireNom: '',
  signataireFonction: 'Le Responsable',
  afficherLogo: false,
  apposerSignature: false,
  apposerCachet: false,
};

describe('profilAvecDefauts', () => {
  it.each([[undefined], [null], ['texte'], [42], [[1, 2]]])('reads %j as the defaults', (brut) => {
    expect(profilAvecDefauts(brut)).toEqual(DEFAUTS);
  });

  it('fills only what the stored profile lacks', () => {
    const profil = profilAvecDefauts({
      nomOrganisme: 'Ferme Avicole du Pool',
      afficherLogo: true,
      logoDataUrl: 'data:image/png;base64,AAAA',
      niveaux: ['Élevage', 'Agrément n° 12'],
    });
    expect(profil).toEqual({
      ...DEFAUTS,
      nomOrganisme: 'Ferme Avicole du Pool',
      afficherLogo: true,
      logoDataUrl: 'data:image/png;base64,AAAA',
      niveaux: ['Élevage', 'Agrément n° 12'],
    });
    expect(profil.apposerCachet).toBe(false);
    expect(profil.devise).toBe('FCFA');
  });

  it('keeps stored empty texts and false flags', () => {
    const profil = profilAvecDefauts({ villeSignature: '', signataireFonction: '', apposerSignature: false });
    expect([profil.villeSignature, profil.signataireFonction, profil.apposerSignature]).toEqual(['', '', false]);
  });

  it('gives a field of the wrong kind its default and keeps unknown fields', () => {
    const profil = profilAvecDefauts({
      devise: null,
      apposerCachet: 'oui',
      niveaux: ['A', 3, 'B'],
      cachetDataUrl: 12,
      champFutur: { a: 1 },
    });
    expect(profil.devise).toBe('FCFA');
    expect(profil.apposerCachet).toBe(false);
    expect(profil.niveaux).toEqual(['A', 'B']);
    expect('cachetDataUrl' in profil).toBe(false);
    expect((profil as unknown as Record<string, unknown>).champFutur).toEqual({ a: 1 });
  });

  it('never shares the defaults between reads', () => {
    profilAvecDefauts(undefined).niveaux.push('x');
    profilDefaut().niveaux.push('y');
    expect(profilAvecDefauts({}).niveaux).toEqual([]);
  });
});

describe('country table', () => {
  it('lists the thirteen countries in order', () => {
    expect(PAYS.map((p) => `${p.code} ${p.indicatif} ${p.devise} ${p.deviseAffichee}`)).toEqual([
      'CM +237 XAF FCFA',
      'CF +236 XAF FCFA',
      'CG +242 XAF FCFA',
      'GA +241 XAF FCFA',
      'TD +235 XAF FCFA',
      'BJ +229 XOF FCFA',
      'BF +226 XOF FCFA',
      'CI +225 XOF FCFA',
      'ML +223 XOF FCFA',
      'NE +227 XOF FCFA',
      'SN +221 XOF FCFA',
      'TG +228 XOF FCFA',
      'CD +243 CDF CDF',
    ]);
    expect(PAYS.map((p) => p.nom)).toContain("Côte d'Ivoire");
  });

  it.each([
    ['SN', 'Sénégal'],
    ['CD', 'République démocratique du Congo'],
    ['XX', 'République du Congo'],
    ['', 'République du Congo'],
    [undefined, 'République du Congo'],
    ['sn', 'République du Congo'],
  ])('code %j is %j', (code, nom) => {
    expect(paysParCode(code).nom).toBe(nom);
  });

  it('an unknown code yields the third entry', () => {
    expect(paysParCode('XX')).toEqual({
      nom: 'République du Congo',
      code: 'CG',
      indicatif: '+242',
      devise: 'XAF',
      deviseAffichee: 'FCFA',
    });
    expect(paysParCode('XX')).toBe(PAYS[2]);
  });

  it('choosing a country sets its code, currency and header mention', () => {
    const profil = changerPays(profilAvecDefauts({ nomOrganisme: 'Ferme' }), paysParCode('CD'));
    expect(profil).toMatchObject({
      nomOrganisme: 'Ferme',
      paysCode: 'CD',
      devise: 'CDF',
      mentionsDroite: 'République démocratique du Congo\nDevise : CDF (CDF)',
    });
    expect(changerPays(profil, paysParCode('BJ')).mentionsDroite).toBe('Bénin\nDevise : FCFA (XOF)');
  });
});
