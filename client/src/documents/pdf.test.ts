import { describe, expect, it } from 'vitest';
import type { ContenuDocument } from './contenu';
import {
  construireDocumentPdf,
  texteCellule,
  texteDocument,
  type DocumentMoteur,
  type Noeud,
  type NoeudColonnes,
  type NoeudPile,
  type NoeudTableau,
  type NoeudTexte,
} from './pdf';
import { contenuEssai, PNG_LOGO, profilEssai } from './testDocuments';

function partie(d: DocumentMoteur, i: number): Noeud {
  const n = d.content[i];
  if (n === undefined) throw new Error(`pas de partie ${i}`);
  return n;
}
const enTete = (d: DocumentMoteur) => (partie as (d: DocumentMoteur, i: number) => NoeudColonnes)(d, 1).columns;
const tableau = (d: DocumentMoteur) => (partie as (d: DocumentMoteur, i: number) => NoeudTableau)(d, 4);
const texte = (n: unknown) => (n as NoeudTexte).text;
function signature(d: DocumentMoteur): Noeud[] {
  const bloc = (partie as (d: DocumentMoteur, i: number) => NoeudColonnes)(d, 5);
  expect(bloc.unbreakable).toBe(true);
  return (bloc.columns[1] as NoeudPile).stack;
}
const textesSignature = (d: DocumentMoteur) => signature(d).filter((n) => 'text' in n).map(texte);

describe('page and frame', () => {
  it.each([
    ['portrait', 9, 399, 140],
    ['landscape', 8.5, 582, 204],
  ] as const)('%s: page setup and the navy/gold band', (orientation, police, bleu, or) => {
    const d = construireDocumentPdf(contenuEssai({ orientation }));
    expect(d.pageSize).toBe('A4');
    expect(d.pageOrientation).toBe(orientation);
    expect(d.pageMargins).toEqual([28, 28, 28, 42]);
    expect(d.defaultStyle).toEqual({ font: 'Roboto', fontSize: police, color: '#111318' });
    const bande = partie(d, 0) as { canvas: { w: number; color: string }[] };
    expect(bande.canvas.map((r) => [r.w, r.color])).toEqual([
      [bleu, '#1D3F91'],
      [or, '#E8A808'],
    ]);
  });

  it('defaults to portrait and prints the title in capitals', () => {
    const d = construireDocumentPdf(contenuEssai({ titre: 'État — Ventes œufs' }));
    expect(d.pageOrientation).toBe('portrait');
    expect((partie as (d: DocumentMoteur, i: number) => NoeudTexte)(d, 3)).toMatchObject({ text: 'ÉTAT — VENTES ŒUFS', fontSize: 13.5, bold: true, alignment: 'center' });
  });

  it.each([
    ['portrait', 1, 2, 'A4 Portrait · Page 1 sur 2'],
    ['landscape', 2, 2, 'A4 Paysage · Page 2 sur 2'],
  ] as const)('%s footer of page %i of %i', (orientation, n, total, attendu) => {
    const pied = construireDocumentPdf(contenuEssai({ orientation })).footer(n, total) as NoeudColonnes;
    expect(pied.columns.map(texte)).toEqual(['', attendu]);
    expect(pied).toMatchObject({ margin: [28, 8, 28, 16], fontSize: 7.5, color: '#5A6070' });
  });
});

describe('letterhead', () => {
  it('name and levels left, an empty centre, mentions, reference and date right', () => {
    const d = construireDocumentPdf(contenuEssai({ structure: profilEssai({ niveaux: ['Élevage avicole', '', 'Agrément 12'] }) }));
    const [gauche, centre, droite] = enTete(d);
    expect(gauche).toMatchObject({ text: 'Ferme Avicole du Pool\nÉlevage avicole\nAgrément 12', bold: true, fontSize: 9.5 });
    expect(centre).toEqual({ width: 108, text: '' });
    expect(droite).toMatchObject({
      text: 'République du Congo\nDevise : FCFA (XAF)\nRéf. : PMR-VT-001\nDate : 28/11/2026',
      alignment: 'right',
      fontSize: 8.5,
      color: '#334155',
    });
    expect((partie as (d: DocumentMoteur, i: number) => NoeudColonnes)(d, 1).columnGap).toBe(10);
  });

  it.each<[string, Partial<ContenuDocument>, string]>([
    ['no reference', { reference: '' }, 'République du Congo\nDevise : FCFA (XAF)\nDate : 28/11/2026'],
    ['empty mentions', { structure: profilEssai({ mentionsDroite: '' }), reference: '' }, 'Date : 28/11/2026'],
  ])('right block with %s', (_cas, modifs, attendu) => {
    expect(texte(enTete(construireDocumentPdf(contenuEssai(modifs)))[2])).toBe(attendu);
  });

  it.each([
    [true, PNG_LOGO, true],
    [false, PNG_LOGO, false],
    [true, undefined, false],
  ] as const)('logo shown %s with image %s → in the centre %s', (afficherLogo, logoDataUrl, present) => {
    const structure = profilEssai({ afficherLogo, ...(logoDataUrl === undefined ? {} : { logoDataUrl }) });
    const d = construireDocumentPdf(contenuEssai({ structure }));
    const centre = enTete(d)[1];
    if (present) {
      expect(centre).toEqual({ width: 108, image: 'logo', fit: [96, 54], alignment: 'center' });
      expect(d.images).toEqual({ logo: PNG_LOGO });
    } else {
      expect(centre).toEqual({ width: 108, text: '' });
      expect(d.images).toEqual({});
    }
  });
});

describe('table', () => {
  it('repeats one heading row, never splits a row, and shares the width when no widths fit', () => {
    const t = tableau(construireDocumentPdf(contenuEssai({ largeursColonnes: ['34%', '66%'] })));
    expect(t.table.headerRows).toBe(1);
    expect(t.table.dontBreakRows).toBe(true);
    expect(t.table.widths).toEqual(['*', '*', '*']);
    const t2 = tableau(construireDocumentPdf(contenuEssai({ largeursColonnes: ['20%', '*', '30%'] })));
    expect(t2.table.widths).toEqual(['20%', '*', '30%']);
  });

  it('draws heavier outer rules in slate and lighter inner rules', () => {
    const t = tableau(construireDocumentPdf(contenuEssai()));
    const lignes = t.table.body.length; // heading + 2 rows
    const h = Array.from({ length: lignes + 1 }, (_, i) => [t.layout.hLineWidth(i), t.layout.hLineColor(i)]);
    expect(h).toEqual([
      [0.9, '#64748B'],
      [0.9, '#94A3B8'],
      [0.65, '#94A3B8'],
      [0.9, '#64748B'],
    ]);
    const v = Array.from({ length: 4 }, (_, i) => [t.layout.vLineWidth(i), t.layout.vLineColor(i)]);
    expect(v).toEqual([
      [0.9, '#64748B'],
      [0.65, '#94A3B8'],
      [0.65, '#94A3B8'],
      [0.9, '#64748B'],
    ]);
  });

  it('pads cells by density and orientation', () => {
    const t = tableau(construireDocumentPdf(contenuEssai({ densiteTableau: 'confort', orientation: 'portrait' })));
    expect([t.layout.paddingLeft(), t.layout.paddingRight(), t.layout.paddingTop(), t.layout.paddingBottom()]).toEqual([7, 7, 7.2, 7.2]);
  });

  it('fills headings navy, every second body row light and the totals row grey', () => {
    const lignes = [['1'], ['2'], ['3'], ['4']];
    const t = tableau(construireDocumentPdf(contenuEssai({ entetes: ['N°'], lignes, ligneTotaux: ['TOTAL (4)'] })));
    expect(t.table.body.map((r) => r[0]?.fillColor)).toEqual(['#1D3F91', undefined, '#F8FAFC', undefined, '#F8FAFC', '#E4E7EC']);
    expect(t.table.body[0]?.[0]).toMatchObject({ bold: true, color: '#FFFFFF' });
    expect(t.table.body[5]?.[0]).toMatchObject({ text: 'TOTAL (4)', bold: true });
  });

  it('sizes the table text by column count', () => {
    const huit = ['a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'];
    const t = tableau(construireDocumentPdf(contenuEssai({ entetes: huit, lignes: [huit], orientation: 'landscape' })));
    expect(t.table.body.flat().map((c) => c.fontSize)).toEqual(Array(16).fill(8));
  });

  it('aligns by the cell style, else the column, else left; totals by the column only', () => {
    const t = tableau(
      construireDocumentPdf(
        contenuEssai({
          entetes: ['A', 'B', 'C'],
          lignes: [['1', '2', '3']],
          ligneTotaux: ['T', '', 'x'],
          alignements: ['center', 'right'],
          alignementsEntetes: [{ h: 'right', v: 'bottom', pad: 'compact' }, {}, {}],
          alignementsCellules: [[{ h: 'left', v: 'middle', pad: 'confort' }, { v: 'top', pad: 'normal' }, {}]],
        }),
      ),
    );
    const [entetes, ligne, totaux] = t.table.body;
    expect(entetes?.map((c) => [c.alignment, c.margin])).toEqual([
      ['right', [0, 3, 0, 0]],
      ['right', undefined],
      ['left', undefined],
    ]);
    expect(ligne?.map((c) => [c.alignment, c.margin])).toEqual([
      ['left', [0, 4, 0, 4]],
      ['right', [0, 0, 0, 5]],
      ['left', undefined],
    ]);
    expect(totaux?.map((c) => [c.alignment, c.margin])).toEqual([
      ['center', undefined],
      ['right', undefined],
      ['left', undefined],
    ]);
  });

  it('lets only an over-long word break anywhere, so it stays in its column', () => {
    const mot = 'X'.repeat(600);
    const cellule = texteCellule(`Début ${mot} fin`, 80, 8.2);
    expect(cellule).toEqual([{ text: 'Début ' }, { text: mot, wordBreak: 'break-all' }, { text: ' fin' }]);
    // Words that fit, even long French ones, are left alone.
    expect(texteCellule('Anticonstitutionnellement vendu', 80, 8.2)).toBe('Anticonstitutionnellement vendu');
  });
});

describe('signature block', () => {
  it('places a 240-point centred stack at the right, 22 points below the table', () => {
    const bloc = (partie as (d: DocumentMoteur, i: number) => NoeudColonnes)(construireDocumentPdf(contenuEssai()), 5);
    expect(bloc.margin).toEqual([0, 22, 0, 0]);
    expect(bloc.columns.map((c) => c.width)).toEqual(['*', 240]);
  });

  it.each<[string, Partial<Parameters<typeof profilEssai>[0]>, string[]]>([
    ['defaults', {}, ['Fait à Brazzaville, le 28/11/2026', 'Le Responsable', 'Signature et cachet']],
    [
      'empty city and function, title and name',
      { villeSignature: ' ', signataireFonction: '', signataireTitre: 'Dr', signataireNom: 'Awa Mabiala' },
      ['Fait à ________, le 28/11/2026', 'Le Responsable', 'Signature et cachet', 'Dr Awa Mabiala'],
    ],
    ['signature switched on without an image', { apposerSignature: true }, ['Fait à Brazzaville, le 28/11/2026', 'Le Responsable', 'Signature et cachet']],
    ['stamp image while switched off', { apposerCachet: false, cachetDataUrl: PNG_LOGO }, ['Fait à Brazzaville, le 28/11/2026', 'Le Responsable', 'Signature et cachet']],
    [
      'signature applied',
      { apposerSignature: true, signatureDataUrl: PNG_LOGO, signataireFonction: 'Gérant' },
      ['Fait à Brazzaville, le 28/11/2026', 'Gérant', 'Signature importée'],
    ],
  ])('%s', (_cas, profil, textes) => {
    expect(textesSignature(construireDocumentPdf(contenuEssai({ structure: profilEssai(profil) })))).toEqual(textes);
  });

  it('places the applied signature and stamp side by side, fitted and centred', () => {
    const structure = profilEssai({ apposerSignature: true, signatureDataUrl: PNG_LOGO, apposerCachet: true, cachetDataUrl: PNG_LOGO });
    const d = construireDocumentPdf(contenuEssai({ structure }));
    const rangee = signature(d).find((n): n is NoeudColonnes => 'columns' in n);
    expect(rangee?.columnGap).toBe(8);
    expect(rangee?.margin).toEqual([0, 2, 0, 6]);
    expect(rangee?.columns.filter((c) => 'image' in c)).toEqual([
      { width: 'auto', image: 'signature', fit: [105, 64], alignment: 'center' },
      { width: 'auto', image: 'cachet', fit: [72, 72], alignment: 'center' },
    ]);
    expect(Object.keys(d.images)).toEqual(['signature', 'cachet']);
  });

  it('is absent from a document that is not signable', () => {
    expect(construireDocumentPdf(contenuEssai({ signable: false })).content).toHaveLength(5);
  });
});

describe('document texts', () => {
  it.each([
    ['1\u202f250\u202f000', '1\u00a0250\u00a0000'],
    ['a\u2009b\u200bc', 'a bc'],
    ['e\u0301te\u0301', 'été'],
    ['\ufeffNom', 'Nom'],
  ])('%j → %j', (entree, sortie) => {
    expect(texteDocument(entree)).toBe(sortie);
  });

  it('never carries a narrow no-break space into any part of the document', () => {
    const nnbsp = '1\u202f000';
    const d = construireDocumentPdf(
      contenuEssai({
        titre: `Total ${nnbsp}`,
        entetes: [nnbsp],
        lignes: [[nnbsp]],
        ligneTotaux: [nnbsp],
        structure: profilEssai({ nomOrganisme: nnbsp, mentionsDroite: nnbsp, villeSignature: nnbsp, signataireNom: nnbsp }),
      }),
    );
    expect(JSON.stringify(d.content)).not.toContain('\u202f');
  });
});
