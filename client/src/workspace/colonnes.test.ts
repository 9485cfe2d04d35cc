import { describe, expect, it } from 'vitest';
import { avecCalcules, MODULES, moduleParId, type DefinitionModule, type ValeursModule } from '../records/catalogue';
import {
  alignementParDefaut,
  colonnesCompactes,
  libelleCompact,
  texteCellule,
  totalColonne,
  valeursIndicateurs,
} from './colonnes';

function module(id: string): DefinitionModule {
  const m = moduleParId(id);
  if (!m) throw new Error(id);
  return m;
}

const NBSP = '\u00a0';

describe('compact columns of the phone list', () => {
  it.each([
    ['module1', [['Réf.', 'numero_bon', 'left'], ['Date', 'date_vente', 'center'], ['Total facture', 'montant_total', 'right']]],
    ['module2', [['Code', 'code_bande', 'left'], ['Lot poulaill', 'designation', 'left'], ['Prix', 'prix_unitaire', 'right']]],
    ['module3', [['Code intrant', 'code_intrant', 'left'], ['Aliment', 'designation', 'left'], ['Prix', 'prix_unitaire', 'right']]],
    ['module4', [['Code fiche', 'code_contact', 'left'], ['Nom / Étal /', 'nom_complet', 'left'], ['Statut', 'statut', 'center']]],
    ['module5', [['Réf.', 'numero_piece', 'left'], ['Date', 'date_operation', 'center'], ['Entrée caisse', 'montant_entree', 'right']]],
  ])('%s', (id, attendu) => {
    expect(colonnesCompactes(module(id)).map((c) => [c.libelle, c.champ.cle, c.alignement])).toEqual(attendu);
  });

  it.each([
    ['Numéro de lot', 'Réf.'],
    ['Catégorie (principale)', 'Cat.'],
    ['Statut du dossier', 'Statut'],
    ['Dateur', 'Dateur'],
    ['Solde client restant', 'Solde'],
    ['Montant (FCFA) payé', 'Montant'],
    ['Effectif vivant', 'Effectif'], ['Pertes cumul.', 'Pertes cumul.'],
    ['Observations générales', 'Observations'],
    ['Un très long libellé', 'Un très long'],
  ])('short heading of %s is %s', (libelle, attendu) => {
    expect(libelleCompact(libelle)).toBe(attendu);
  });

  it('sums money columns, skipping what is not a finite number, to two decimals', () => {
    expect(totalColonne([{ m: 10.005 }, { m: '' }, { m: '5' }, { m: Number.NaN }, {}, { m: 0.1 }, { m: 0.2 }], 'm')).toBe(10.31);
  });
});

describe('indicators', () => {
  const m = module('module1');
  const vente = (quantite: number, exemple: boolean): ValeursModule =>
    avecCalcules(m, { quantite, prix_unitaire: 1000, montant_verse: 0, statut: 'Livré / Solde dû', est_exemple: exemple });

  it('count real records only, or the examples when every visible record is one', () => {
    const exemples = [vente(1, true), vente(2, true), vente(3, true)];
    const avecReel = valeursIndicateurs(m, [...exemples, vente(10, false)], 'FCFA');
    expect(avecReel.map((i) => i.valeur)).toEqual([`10${NBSP}000 FCFA`, `10${NBSP}000 FCFA`, '1', '1']);
    expect(valeursIndicateurs(m, exemples, 'XOF').map((i) => i.valeur)).toEqual([
      `6${NBSP}000 XOF`,
      `6${NBSP}000 XOF`,
      '3',
      '3',
    ]);
    expect(avecReel.map((i) => i.libelle)).toEqual(m.indicateurs.map((i) => i.libelle));
  });
});

describe('cells', () => {
  it.each([
    ['module2', 'marge_unitaire', 1350, '1350'],
    ['module1', 'montant_total', 252000, `252${NBSP}000 FCFA`],
    ['module1', 'reste_a_payer', 41500, `41${NBSP}500 FCFA`],
    ['module1', 'prix_unitaire', '', ''],
    ['module1', 'quantite', 60, '60'],
    ['module1', 'nom_client', undefined, ''],
  ])('%s.%s %j → %s', (id, cle, valeur, attendu) => {
    const champ = module(id).champs.find((c) => c.cle === cle);
    if (!champ) throw new Error(cle);
    expect(texteCellule(champ, valeur, 'FCFA')).toBe(attendu);
  });

  it.each([
    ['date_vente', 'date', 'center'],
    ['montant_total', 'calcule', 'right'],
    ['marge_unitaire', 'calcule', 'left'],
    ['nom_client', 'texte', 'left'],
    ['numero_bon', 'texte', 'center'],
    ['statut', 'statut', 'center'],
    ['quantite', 'entier', 'right'],
    ['id', 'texte', 'center'], ['id_lot', 'texte', 'left'],
    ['idee', 'texte', 'left'],
  ])('default alignment of %s (%s) is %s', (cle, type, attendu) => {
    expect(alignementParDefaut(cle, type)).toBe(attendu);
  });

  it('every list column of the catalogue has a field', () => {
    for (const m of MODULES) expect(m.colonnes.every((cle) => m.champs.some((c) => c.cle === cle))).toBe(true);
  });
});
