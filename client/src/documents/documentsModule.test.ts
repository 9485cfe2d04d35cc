import { describe, expect, it } from 'vitest';
import { avecCalcules, moduleParId, type DefinitionModule, type ValeursModule } from '../records/catalogue';
import { construireDocumentPdf, type NoeudTableau } from './pdf';
import {
  celluleMontant,
  colonnesEtat,
  contenuModule,
  etatListe,
  ficheEnregistrement,
  ficheVierge,
  nomFichierDocument,
  nomFichierPartage,
  nomFichierVierge,
  type ContexteDocuments,
  type EnregistrementDocument,
} from './documentsModule';
import { avecStyleCellule, avecStyleColonne, LIGNE_ENTETE, reglagesParDefaut } from './preferences';
import { profilEssai } from './testDocuments';

const NBSP = '\u00a0';

function module(id: string): DefinitionModule {
  const m = moduleParId(id);
  if (!m) throw new Error(id);
  return m;
}

function ctx(id: string, modifs: Partial<ContexteDocuments> = {}): ContexteDocuments {
  return { module: module(id), structure: profilEssai(), reglages: reglagesParDefaut(), date: '01/12/2026', ...modifs };
}

function exemples(id: string): EnregistrementDocument[] {
  const m = module(id);
  return m.exemples.map((e, i) => ({ ...avecCalcules(m, e), id: `0000000${String(i + 1)}-aaaa-4bbb-8ccc-dddddddddddd` }));
}

const taillePolice = (c: Parameters<typeof construireDocumentPdf>[0]) =>
  (construireDocumentPdf(c).content[4] as NoeudTableau).table.body[0]?.[0]?.fontSize;

describe('money cells', () => {
  it.each<[unknown, string, string]>([
    [1234567.6, 'FCFA', `1${NBSP}234${NBSP}568 FCFA`],
    [-41500, 'FCFA', `-41${NBSP}500 FCFA`],
    ['252000', 'CDF', `252${NBSP}000 CDF`],
    [undefined, 'FCFA', '0 FCFA'],
    ['', 'FCFA', '0 FCFA'],
    ['n/a', 'FCFA', '0 FCFA'],
  ])('%j in %s → %j', (valeur, devise, attendu) => {
    expect(celluleMontant(valeur, devise)).toBe(attendu);
  });
});

describe('record sheet', () => {
  const vente = exemples('module1')[1] as EnregistrementDocument;

  it('portrait: every field as a row, amounts with the profile currency, "—" for empty values', () => {
    const c = ficheEnregistrement(ctx('module1', { structure: profilEssai({ devise: 'CDF' }) }), { ...vente, observations: '  ' }, 'Vente avicole', 'portrait');
    expect(c.entetes).toEqual(['Rubrique', 'Information enregistrée']);
    expect(c.largeursColonnes).toEqual(['34%', '66%']);
    expect(c.lignes).toHaveLength(14);
    expect(c.lignes[0]).toEqual(['N° bon livraison', 'PMR-VT-002']);
    expect(c.lignes[6]).toEqual(['Quantité vendue', '45']);
    expect(c.lignes[8]).toEqual(['Total facture', `121${NBSP}500 CDF`]);
    expect(c.lignes[13]).toEqual(['N° bande, calibre œufs ou poids moyen', '—']);
    expect(c).toMatchObject({ reference: 'PMR-VT-002', dateDocument: '01/12/2026', signable: true, densiteTableau: 'normal', orientation: 'portrait' });
    expect(c.alignements).toEqual(['left', 'left']);
    expect(c.alignementsCellules).toBeUndefined();
  });

  it('landscape: two pairs per row, the last row of an odd count half empty', () => {
    const stock = exemples('module3')[0] as EnregistrementDocument;
    const c = ficheEnregistrement(ctx('module3'), stock, 'Intrant poulailler', 'landscape');
    expect(c.entetes).toEqual(['Rubrique', 'Information', 'Rubrique', 'Information']);
    expect(c.largeursColonnes).toEqual(['19%', '31%', '19%', '31%']);
    expect(c.lignes).toHaveLength(5);
    expect(c.lignes[0]?.[0]).toBe('Code intrant');
    expect(c.lignes[0]?.[2]).toBe('Prix achat unit.');
    expect(c.lignes[4]?.slice(2)).toEqual(['', '']);
    expect(ficheEnregistrement(ctx('module3'), stock, 'x', 'portrait').lignes).toHaveLength(9);
  });

  it.each<[string, EnregistrementDocument, string]>([
    ['the first list column', { numero_bon: 'PMR-VT-9', id: 'abcdef123456' }, 'PMR-VT-9'],
    ['an empty first list column', { numero_bon: '', id: 'abcdef123456' }, ''],
    ['no first list column at all', { id: 'abcdef123456' }, 'abcdef12'],
  ])('reference from %s', (_cas, e, reference) => {
    expect(ficheEnregistrement(ctx('module1'), e, 'x', 'portrait').reference).toBe(reference);
  });
});

describe('list statement', () => {
  it('portrait: the six list columns, amounts formatted, totals of the amount columns', () => {
    const c = etatListe(ctx('module1'), exemples('module1'), 'État', 'portrait');
    expect(c.entetes).toEqual(['N° bon livraison', 'Date vente', 'Client / Marché', 'Produit vendu', 'Total facture', 'Solde à payer']);
    expect(c.lignes[0]?.slice(4)).toEqual([`252${NBSP}000 FCFA`, '0 FCFA']);
    expect(c.ligneTotaux).toEqual(['TOTAL (3)', '', '', '', `541${NBSP}500 FCFA`, `41${NBSP}500 FCFA`]);
    expect(c.reference).toBeUndefined();
    expect(c.alignements).toEqual(['center', 'center', 'left', 'left', 'right', 'right']);
    expect(taillePolice(c)).toBe(8.2);
  });

  it('landscape of module 1: nine columns, the next fields that are neither listed nor long texts', () => {
    expect(colonnesEtat(module('module1'), 'landscape').map((c) => c.champ?.libelle)).toEqual([
      'N° bon livraison',
      'Date vente',
      'Client / Marché',
      'Produit vendu',
      'Total facture',
      'Solde à payer',
      'Date enlèvement',
      'Unité facturée',
      'Quantité vendue',
    ]);
    expect(taillePolice(etatListe(ctx('module1'), exemples('module1'), 'x', 'landscape'))).toBe(8);
  });

  it('of one record: a reference line and no totals row; of two: "TOTAL (2)"', () => {
    const [a, b] = exemples('module1') as [EnregistrementDocument, EnregistrementDocument];
    const un = etatListe(ctx('module1'), [a], 'x', 'portrait');
    expect([un.reference, un.ligneTotaux]).toEqual(['PMR-VT-001', undefined]);
    expect(etatListe(ctx('module1'), [a, b], 'x', 'portrait').ligneTotaux?.[0]).toBe('TOTAL (2)');
  });

  it('prints module 2’s computed margin as its plain number, with no total', () => {
    const c = etatListe(ctx('module2'), exemples('module2'), 'x', 'portrait');
    const marge = c.entetes.indexOf('Marge nette / sujet');
    expect(c.lignes[0]?.[marge]).toBe('1350');
    expect(c.ligneTotaux?.[marge]).toBe('');
    expect(c.ligneTotaux?.[c.entetes.indexOf('Prix vente / sujet')]).toMatch(/FCFA$/);
  });

  it('has no totals row without an amount column', () => {
    expect(etatListe(ctx('module4'), exemples('module4'), 'x', 'landscape').ligneTotaux).toBeUndefined();
  });

  it('counts a value that is not a number as 0 in the totals, and an absent one as an empty cell', () => {
    const lignes: ValeursModule[] = [
      { id: 'a', montant_entree: 1000, montant_sortie: 'rien' },
      { id: 'b', montant_entree: '2500' },
    ];
    const c = etatListe(ctx('module5'), lignes, 'x', 'portrait');
    expect(c.lignes.map((l) => l.slice(4))).toEqual([
      [`1${NBSP}000 FCFA`, '0 FCFA'],
      [`2${NBSP}500 FCFA`, '0 FCFA'],
    ]);
    expect(c.lignes[1]?.[0]).toBe('');
    expect(c.ligneTotaux?.slice(4)).toEqual([`3${NBSP}500 FCFA`, '0 FCFA']);
  });

  it('resolves heading and cell styles through the table layout settings', () => {
    let reglages = avecStyleColonne(reglagesParDefaut(), 'nom_client', { h: 'right' });
    reglages = avecStyleCellule(reglages, 'b', 'nom_client', { h: 'center', pad: 'confort' });
    reglages = avecStyleCellule(reglages, LIGNE_ENTETE, 'date_vente', { v: 'bottom' });
    reglages = { ...reglages, densiteGlobale: 'compact' };
    const c = etatListe(ctx('module1', { reglages }), [{ id: 'a' }, { id: 'b' }], 'x', 'portrait');
    const client = c.entetes.indexOf('Client / Marché');
    expect(c.alignementsEntetes?.[client]).toEqual({ h: 'right', v: 'middle', pad: 'compact' });
    expect(c.alignementsEntetes?.[1]).toEqual({ h: 'center', v: 'bottom', pad: 'compact' });
    expect(c.alignementsCellules?.map((l) => l[client])).toEqual([
      { h: 'right', v: 'middle', pad: 'compact' },
      { h: 'center', v: 'middle', pad: 'confort' },
    ]);
    expect(c.alignements?.[client]).toBe('right');
    expect(c.densiteTableau).toBe('compact');
  });
});

describe('blank form', () => {
  it.each([
    ['portrait', 8, 12, 8.2],
    ['landscape', 11, 10, 8],
  ] as const)('%s: %i columns, %i numbered rows, %f pt', (orientation, colonnes, lignes, police) => {
    const c = ficheVierge(ctx('module1'), orientation);
    expect(c.entetes).toHaveLength(colonnes);
    expect(c.entetes[0]).toBe('Repère');
    expect(c.entetes.slice(-2)).toEqual(['Reporté', 'Réf. app']);
    expect(c.entetes).not.toContain('Total facture');
    expect(c.lignes).toHaveLength(lignes);
    expect(c.lignes[lignes - 1]).toEqual([String(lignes), ...Array<string>(colonnes - 3).fill(''), '[ ]', '']);
    expect(c).toMatchObject({ titre: `Fiche de saisie vierge — ${module('module1').nom}`, signable: false, densiteTableau: 'normal' });
    expect(c.reference).toBeUndefined();
    expect(c.largeursColonnes).toBeUndefined();
    expect(taillePolice(c)).toBe(police);
  });

  it('never holds a computed field', () => {
    const c = ficheVierge(ctx('module2'), 'landscape');
    expect(c.entetes).toEqual(['Repère', 'Code bande / bât.', 'Lot poulailler', 'Atelier avicole', 'Effectif vivant', 'Pertes cumulées', 'Coût revient / sujet', 'Prix vente / sujet', 'État bande', 'Reporté', 'Réf. app']);
  });
});

describe('document of a request', () => {
  const [a, b] = exemples('module1') as [EnregistrementDocument, EnregistrementDocument];
  it.each([
    ['one record as a sheet', [a], 'fiche', 'Rubrique'],
    ['two records as a sheet', [a, b], 'fiche', 'N° bon livraison'],
    ['one record as a list', [a], 'liste', 'N° bon livraison'],
  ] as const)('%s', (_cas, lignes, type, premiereColonne) => {
    expect(contenuModule(ctx('module1'), lignes, 'x', 'portrait', type).entetes[0]).toBe(premiereColonne);
  });
});

describe('file names', () => {
  it.each([
    [nomFichierDocument('module1', 'landscape', 1796085777365), 'module1-landscape-1796085777365.pdf'],
    [nomFichierVierge('module1', 'portrait'), 'fiche-vierge-module1-portrait.pdf'],
    [nomFichierPartage('module3', 'landscape'), 'module3-landscape.pdf'],
  ])('%s', (nom, attendu) => {
    expect(nom).toBe(attendu);
  });
});
