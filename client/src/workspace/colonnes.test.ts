import { describe, expect, it } from 'vitest';
import { avecCalcules, MODULES, moduleParId, type DefinitionModule, type ValeursModule } from '../records/catalogue';
import {
  alignementParDefaut,
  celluleCompacte,
  champsTablette,
  colonnesCompactes,
  libelleCompact,
  libelleTotaux,
  texteCellule,
  texteTotal,
  totalColonne,
  totalCompact,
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

describe('tablet columns', () => {
  it.each([
    ['module1', ['date_vente', 'nom_client', 'montant_total', 'reste_a_payer', 'statut']],
    ['module2', ['designation', 'effectif_actuel', 'prix_unitaire', 'marge_unitaire', 'statut']],
    ['module3', ['designation', 'stock_actuel', 'prix_unitaire', 'valeur_stock', 'statut']],
    ['module4', ['code_contact', 'nom_complet', 'telephone', 'marche_quartier', 'statut']],
    ['module5', ['date_operation', 'libelle_operation', 'montant_entree', 'montant_sortie', 'statut']],
  ])('%s reads who, when, how much and where it stands', (id, attendu) => {
    expect(champsTablette(module(id)).map((c) => c.cle)).toEqual(attendu);
  });
});

describe('phone cells of the cash book', () => {
  const caisse = module('module5');
  const [, , entree] = colonnesCompactes(caisse);
  if (entree === undefined) throw new Error('colonne');
  const ligne = (montant_entree: unknown, montant_sortie: unknown) => ({ montant_entree, montant_sortie });

  it.each([
    ['an entry shows as it is', ligne(500000, 0), `500${NBSP}000 FCFA`, 500000, undefined],
    ['a purchase shows its outflow, signed', ligne(0, 780000), `-780${NBSP}000 FCFA`, -780000, `Sortie / Charge : 780${NBSP}000 FCFA`],
    ['an empty entry too', ligne('', 46500), `-46${NBSP}500 FCFA`, -46500, `Sortie / Charge : 46${NBSP}500 FCFA`],
    ['nothing either way stays 0', ligne(0, 0), '0 FCFA', 0, undefined],
    ['nothing at all stays empty', ligne('', ''), '', null, undefined],
  ])('%s', (_nom, e, texte, montant, titre) => {
    expect(celluleCompacte(entree, e, 'FCFA')).toEqual({ texte, montant, ...(titre === undefined ? {} : { titre, sortie: true }) });
  });

  it('the totals row adds what the column shows', () => {
    expect(totalCompact(entree, [ligne(500000, 0), ligne(0, 422000), ligne(0, 46500), ligne('x', 10)])).toBe(31490);
  });

  it('another amount that is not an outflow is labelled and left out of the total', () => {
    const m: DefinitionModule = {
      ...caisse,
      champs: [
        { cle: 'ref', libelle: 'Réf', type: 'texte', obligatoire: true, court: true },
        { cle: 'montant_du', libelle: 'Montant dû', type: 'montant', obligatoire: true, court: true },
        { cle: 'montant_avance', libelle: 'Avance versée', type: 'montant', obligatoire: true, court: true },
      ],
      colonnes: ['ref', 'montant_du', 'montant_avance'],
    };
    const du = colonnesCompactes(m).find((c) => c.champ.cle === 'montant_du');
    if (du === undefined) throw new Error('colonne');
    expect(celluleCompacte(du, { montant_du: 0, montant_avance: 5000 }, 'FCFA')).toEqual({
      texte: `Avance versée 5${NBSP}000 FCFA`,
      montant: null,
      titre: `Avance versée : 5${NBSP}000 FCFA`,
    });
    expect(totalCompact(du, [{ montant_du: 0, montant_avance: 5000 }, { montant_du: 700 }])).toBe(700);
  });
});

describe('totals under the desktop and tablet lists', () => {
  const champ = (id: string, cle: string) => {
    const c = module(id).champs.find((x) => x.cle === cle);
    if (!c) throw new Error(cle);
    return c;
  };
  const lignes = [
    { montant_total: 1000, reste_a_payer: 250, prix_unitaire: 500, effectif_actuel: 12, nom_client: 'A' },
    { montant_total: 2500.4, reste_a_payer: '', prix_unitaire: 700, effectif_actuel: 3, nom_client: 'B' },
  ];

  it.each([
    ['module1', 'montant_total', `3${NBSP}500 FCFA`],
    ['module1', 'reste_a_payer', `250 FCFA`],
    ['module2', 'effectif_actuel', '15'],
    ['module2', 'prix_unitaire', ''],
    ['module2', 'marge_unitaire', ''],
    ['module1', 'nom_client', ''],
  ])('%s.%s sums to %j', (id, cle, attendu) => {
    expect(texteTotal(champ(id, cle), lignes, 'FCFA')).toBe(attendu);
  });

  it.each([
    [[false, false, false, false], 'Total (4 éléments)'],
    [[false], 'Total (1 élément)'],
    [[true, true, true, false], 'Total (4 éléments, dont 3 exemples)'],
    [[true, false], 'Total (2 éléments, dont 1 exemple)'],
    [[true, true, true], 'Total (3 exemples)'],
    [[true], 'Total (1 exemple)'],
    [[], 'Total (0 élément)'],
  ])('label for examples %j: %s', (exemples, attendu) => {
    expect(libelleTotaux(exemples.map((est_exemple) => ({ est_exemple })))).toBe(attendu);
  });
});
