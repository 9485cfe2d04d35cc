import { describe, expect, it } from 'vitest';
import { avecCalcules, moduleParId, type DefinitionModule } from '../records/catalogue';
import {
  celluleCsv,
  colonnesImport,
  decoderCsv,
  ecrireCsv,
  enregistrementImporte,
  ErreurCsv,
  lireCsv,
  nombreCsv,
  nomFichierCsv,
} from './csv';

function module(id: string): DefinitionModule {
  const m = moduleParId(id);
  if (!m) throw new Error(id);
  return m;
}

const m1 = module('module1');
const exemples = m1.exemples.map((e) => avecCalcules(m1, e));

describe('writing', () => {
  it('writes a BOM, the header of labels and one CR LF-separated row per record', () => {
    const texte = ecrireCsv(m1, exemples);
    expect(texte.startsWith('\ufeffN° bon livraison;Date vente;Date enlèvement;Client / Marché;')).toBe(true);
    expect(texte.endsWith('\r\n')).toBe(false);
    const lignes = texte.slice(1).split('\r\n');
    expect(lignes).toHaveLength(4);
    expect(lignes[0]?.split(';')).toHaveLength(14);
    expect(lignes[1]).toBe(
      'PMR-VT-001;28/11/2026;28/11/2026;Maman Albertine Moukoko — Étal Marché Total (Bacongo);Poulets de chair vifs;' +
        'Par tête vif / plumé;60;4200;252000;252000;0;Espèces;Livré & Payé comptant;' +
        '"Bande B-09 à 43 jours (poids moyen 2,1 kg vif) ; livrés en caisses aérées à 5 h 30, réglés comptant."',
    );
  });

  it.each([
    ['plain', 'plain'],
    ['A; B', '"A; B"'],
    ['dit "oui"', '"dit ""oui"""'],
    ['ligne 1\nligne 2', '"ligne 1\nligne 2"'],
    ['retour\r', '"retour\r"'],
    ['a,b', 'a,b'],
    [12.5, '12.5'],
    [1250000, '1250000'],
    ['', ''],
    [undefined, ''],
    [null, ''],
  ])('cell %j → %j', (valeur, attendu) => {
    expect(celluleCsv(valeur)).toBe(attendu);
  });

  it('names the file after the module and today', () => {
    expect(nomFichierCsv(m1, new Date(2026, 11, 1, 9, 0))).toBe('module1-01-12-2026.csv');
  });
});

describe('reading', () => {
  it.each([
    ['BOM dropped, ";" separator', '\ufeffa;b\r\n1;2', [['a', 'b'], ['1', '2']]],
    ['"," when the header has no ";"', 'numero_bon,quantite,prix_unitaire\n1,2,3', [['numero_bon', 'quantite', 'prix_unitaire'], ['1', '2', '3']]],
    ['";" wins even when "," is present', 'a;b,c\n1;2,5', [['a', 'b,c'], ['1', '2,5']]],
    ['blank and white-space lines dropped', 'a;b\n\n  \r\n1;2\n', [['a', 'b'], ['1', '2']]],
    ['cells trimmed', ' a ; b \n 1 ;2', [['a', 'b'], ['1', '2']]],
    ['quoted separator and doubled quotes', 'a;b\n"A; B";"dit ""oui"""', [['a', 'b'], ['A; B', 'dit "oui"']]],
    ['a quote opens anywhere in a cell', 'a;b\nx"y;z"w;2', [['a', 'b'], ['xy;zw', '2']]],
    ['missing trailing cells stay missing', 'a;b;c\n1', [['a', 'b', 'c'], ['1']]],
    ['a quoted line break is part of the value', 'a;b\r\n"ligne 1\r\nligne 2";2\r\n3;4', [['a', 'b'], ['ligne 1\r\nligne 2', '2'], ['3', '4']]],
    ['a header line that is blank is skipped for detection', '\n\nx,y\n1,2', [['x', 'y'], ['1', '2']]],
  ])('%s', (_nom, texte, attendu) => {
    expect(lireCsv(texte)).toEqual(attendu);
  });

  it('reads a file that is not valid UTF-8 as Windows-1252, as French spreadsheets save it', () => {
    // "Paiement;Quantité" / "Espèces;3" / "Œufs – 12 €" in Windows-1252: è, é, Œ, the dash and € are single bytes.
    const octets = Uint8Array.from([
      ...Array.from('Paiement;Quantit', (c) => c.charCodeAt(0)), 0xe9, 0x0d, 0x0a,
      ...Array.from('Esp', (c) => c.charCodeAt(0)), 0xe8, ...Array.from('ces;3', (c) => c.charCodeAt(0)), 0x0d, 0x0a,
      0x8c, ...Array.from('ufs ', (c) => c.charCodeAt(0)), 0x96, ...Array.from(' 12 ', (c) => c.charCodeAt(0)), 0x80,
    ]);
    const { texte, encodage } = decoderCsv(octets);
    expect(encodage).toBe('windows-1252');
    expect(lireCsv(texte)).toEqual([['Paiement', 'Quantité'], ['Espèces', '3'], ['Œufs – 12 €']]);
    expect(colonnesImport(m1, ['Paiement', 'Quantité vendue'])).toEqual(['mode_paiement', 'quantite']);
  });

  it('reads UTF-8, with or without its BOM, as UTF-8', () => {
    const utf8 = new TextEncoder().encode('\ufeffPaiement\r\nEspèces – Œufs');
    expect(decoderCsv(utf8)).toEqual({ texte: 'Paiement\r\nEspèces – Œufs', encodage: 'utf-8' });
    expect(decoderCsv(utf8.subarray(3)).texte).toBe('Paiement\r\nEspèces – Œufs');
  });

  it('refuses a quote left open instead of merging the rest of the file', () => {
    expect(() => lireCsv('a;b\n"ouvert;1\n2;3')).toThrow(ErreurCsv);
  });

  it.each([
    ['1 250 000', 1250000],
    ['1\u00a0250\u00a0000', 1250000],
    ['1\u202f250\u202f000', 1250000],
    ['12,5', 12.5],
    ['12.5', 12.5],
    ['abc', 0],
    ['', 0],
    ['-3', -3],
  ])('number cell %j → %d', (cellule, attendu) => {
    expect(nombreCsv(cellule)).toBe(attendu);
  });
});

describe('import', () => {
  const maintenant = new Date(2026, 10, 30, 10, 0, 0, 5909);

  it('maps header cells by key or label, whatever the case, and ignores the others', () => {
    expect(colonnesImport(m1, ['NUMERO_BON', 'quantité vendue', 'Client / marché', 'inconnue', 'id'])).toEqual([
      'numero_bon',
      'quantite',
      'nom_client',
      null,
      null,
    ]);
  });

  it('builds a record with numbers, computed fields and automatic values', () => {
    const colonnes = colonnesImport(m1, ['quantite', 'prix_unitaire', 'montant_verse', 'statut', 'montant_total', 'nom_client']);
    const r = enregistrementImporte(m1, colonnes, ['10', '1 250 000', '12,5', 'Hors liste', '999', 'Client'], maintenant);
    expect(r).toMatchObject({
      est_exemple: false,
      quantite: 10,
      prix_unitaire: 1250000,
      montant_verse: 12.5,
      statut: 'Hors liste',
      montant_total: 12500000,
      reste_a_payer: 12499987.5,
      nom_client: 'Client',
      numero_bon: `PMR-VT-${String(maintenant.getTime()).slice(-4)}`,
      date_vente: '30/11/2026',
      date_livraison: '30/11/2026',
    });
    // Fields without an automatic value and without a cell stay absent.
    expect(r.categorie_vente).toBeUndefined();
    expect(r.observations).toBeUndefined();
  });

  it('keeps codes and dates from the file, and reads "abc" in a number cell as 0', () => {
    const colonnes = colonnesImport(m1, ['numero_bon', 'date_vente', 'quantite']);
    expect(enregistrementImporte(m1, colonnes, ['PMR-VT-777', '01/02/2026', 'abc'], maintenant)).toMatchObject({
      numero_bon: 'PMR-VT-777',
      date_vente: '01/02/2026',
      quantite: 0,
    });
  });

  it('round-trips every field of every module through the file, multi-line values included', () => {
    for (const id of ['module1', 'module2', 'module3', 'module4', 'module5']) {
      const m = module(id);
      const enregistrements = m.exemples.map((e, i) =>
        avecCalcules(m, { ...e, observations: i === 0 ? 'Ligne 1 ; "citée"\r\nLigne 2\nLigne 3' : e.observations }),
      );
      const [entete, ...lignes] = lireCsv(ecrireCsv(m, enregistrements));
      const colonnes = colonnesImport(m, entete ?? []);
      const relus = lignes.map((l) => enregistrementImporte(m, colonnes, l, maintenant));
      expect(relus).toEqual(enregistrements.map((e) => ({ ...e, est_exemple: false })));
    }
  });
});
