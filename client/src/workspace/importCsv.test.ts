import { describe, expect, it } from 'vitest';
import { moduleParId, type DefinitionModule } from '../records/catalogue';
import { lireDernieresEntrees, verifierJournal } from '../records/journal';
import { lireTable, lireTombstones, sauverEnregistrement } from '../records/store';
import { baseDeTest } from '../records/testBase';
import {
  analyserImport,
  annulerImport,
  doublons,
  ecrireLignes,
  importIntact,
  lignesAvecProblemes,
  lignesImportables,
  MESSAGE_NEGATIF,
  MESSAGE_OBLIGATOIRE_VIDE,
  messageAnnulationRefusee,
  messageHorsChoix,
  messageNombreIllisible,
} from './importCsv';
import { messageDateAmbigue, messageDateIllisible } from './datesTableur';

function module(id: string): DefinitionModule {
  const m = moduleParId(id);
  if (!m) throw new Error(id);
  return m;
}

const m1 = module('module1');
const MAINTENANT = new Date(2026, 10, 28, 9, 0, 0, 0);
const ENTETE = 'N° bon livraison;Date vente;Client / Marché;Quantité vendue;Prix unitaire;Paiement';

describe('preview analysis', () => {
  it.each([
    ['a valid line', 'A-1;20/11/2026;Awa;60;4200;Espèces', []],
    ['an empty required field', 'A-1;20/11/2026;;60;4200;Espèces', [{ ligne: 2, colonne: 'Client / Marché', message: MESSAGE_OBLIGATOIRE_VIDE }]],
    ['a missing trailing cell of a required field', 'A-1;20/11/2026;Awa;60;4200', [{ ligne: 2, colonne: 'Paiement', message: MESSAGE_OBLIGATOIRE_VIDE }]],
    ['quantity "abc"', 'A-1;20/11/2026;Awa;abc;4200;Espèces', [{ ligne: 2, colonne: 'Quantité vendue', message: messageNombreIllisible('abc') }]],
    ['a negative quantity', 'A-1;20/11/2026;Awa;-5;4200;Espèces', [{ ligne: 2, colonne: 'Quantité vendue', message: MESSAGE_NEGATIF }]],
    ['an impossible date', 'A-1;31/02/2026;Awa;60;4200;Espèces', [{ ligne: 2, colonne: 'Date vente', message: "La date 31/02/2026 n'existe pas dans le calendrier." }]],
    ['a spreadsheet\'s short year', 'A-1;20/11/26;Awa;60;4200;Espèces', []],
    ['a date that is no date', 'A-1;le 20;Awa;60;4200;Espèces', [{ ligne: 2, colonne: 'Date vente', message: messageDateIllisible('le 20') }]],
    ['an option outside the list', 'A-1;20/11/2026;Awa;60;4200;Chèque', [{ ligne: 2, colonne: 'Paiement', message: messageHorsChoix('Chèque') }]],
    ['an empty code and date (automatic values fill them)', ';;Awa;60;4200;Espèces', []],
    ['grouped and decimal numbers', 'A-1;20/11/2026;Awa;1 250;12,5;Espèces', []],
  ])('%s', (_nom, ligne, attendus) => {
    const analyse = analyserImport(m1, `${ENTETE}\n${ligne}`, [], MAINTENANT);
    expect(analyse?.problemes).toEqual(attendus);
  });

  it('stores ISO dates in the module format, flags only the impossible one, and counts lines once', () => {
    const texte = [ENTETE, 'A-1;20/11/2026;Awa;60;4200;Espèces', 'A-2;2026-11-21;Awa;60;4200;Espèces', 'A-3;2026-02-31;;x;4200;Espèces'].join('\n');
    const analyse = analyserImport(m1, texte, [], MAINTENANT);
    if (analyse === null) throw new Error('analyse attendue');
    expect(analyse.lignes.map((l) => l.enregistrement.date_vente)).toEqual(['20/11/2026', '21/11/2026', '2026-02-31']);
    expect(analyse.problemes.map((p) => [p.ligne, p.colonne])).toEqual([
      [4, 'Date vente'],
      [4, 'Client / Marché'],
      [4, 'Quantité vendue'],
    ]);
    expect(lignesAvecProblemes(analyse)).toBe(1);
    // The line whose date cannot be read is shown, never written.
    expect(analyse.lignes.map((l) => l.dateIllisible)).toEqual([false, false, true]);
    expect(lignesImportables(analyse, false).map((l) => l.ligne)).toEqual([2, 3]);
  });

  it('reads each date column in the order its other dates show, and refuses what stays ambiguous', () => {
    const entete = 'N° bon livraison;Date vente;Date enlèvement;Client / Marché';
    const texte = [
      entete,
      // Sale dates written month first (a US spreadsheet), pick-up dates day first.
      'A-1;12/14/26;14/12/26;Awa',
      'A-2;05/06/26;05/06/26;Awa',
      'A-3;46370;2026-12-14 00:00:00;Awa',
      'A-4;07/07/2026;;Awa',
    ].join('\n');
    const analyse = analyserImport(m1, texte, [], MAINTENANT);
    if (analyse === null) throw new Error('analyse attendue');
    expect(analyse.lignes.map((l) => [l.enregistrement.date_vente, l.enregistrement.date_livraison, l.dateIllisible])).toEqual([
      ['14/12/2026', '14/12/2026', false],
      ['05/06/26', '05/06/2026', true],
      ['14/12/2026', '14/12/2026', false],
      ['07/07/2026', '28/11/2026', false],
    ]);
    expect(analyse.problemes).toEqual([{ ligne: 3, colonne: 'Date vente', message: messageDateAmbigue('05/06/26') }]);
    expect(lignesImportables(analyse, true).map((l) => l.ligne)).toEqual([2, 4, 5]);
  });

  it('never gives two lines, or a line and a record, the same code, even with a clock that stands still', () => {
    const horloge = new Date(1795843205909);
    const texte = [ENTETE, ';20/11/2026;Awa;1;1;Espèces', 'PMR-VT-5911;20/11/2026;Awa;1;1;Espèces', ';20/11/2026;Awa;1;1;Espèces', ';20/11/2026;Awa;1;1;Espèces'].join('\n');
    // 5909 is on screen, 5910 on a record of the other mode (training): both taken.
    const analyse = analyserImport(m1, texte, [{ numero_bon: 'PMR-VT-5909' }], horloge, new Set(['pmr-vt-5910']));
    expect(analyse?.lignes.map((l) => l.enregistrement.numero_bon)).toEqual(['PMR-VT-5912', 'PMR-VT-5911', 'PMR-VT-5913', 'PMR-VT-5914']);
  });

  it('finds codes already in the module and repeated in the file, whatever their case', () => {
    const existants = [{ numero_bon: 'PMR-VT-001' }, { numero_bon: '' }, { numero_bon: 42 }];
    const texte = [
      ENTETE,
      'pmr-vt-001 ;20/11/2026;Awa;1;1;Espèces',
      'B-1;20/11/2026;Awa;1;1;Espèces',
      ';20/11/2026;Awa;1;1;Espèces',
      ';20/11/2026;Awa;1;1;Espèces',
      'b-1;20/11/2026;Awa;1;1;Espèces',
    ].join('\n');
    const analyse = analyserImport(m1, texte, existants, MAINTENANT);
    if (analyse === null) throw new Error('analyse attendue');
    expect(analyse.lignes.map((l) => [l.ligne, l.doublon])).toEqual([
      [2, { type: 'module' }],
      [3, null],
      [4, null],
      [5, null],
      [6, { type: 'fichier', ligne: 3 }],
    ]);
    expect(doublons(analyse)).toHaveLength(2);
    // Lines without a code get distinct automatic codes, not one shared code.
    const auto = analyse.lignes.slice(2, 4).map((l) => l.enregistrement.numero_bon);
    expect(new Set(auto).size).toBe(2);
    expect(auto.every((c) => typeof c === 'string' && c.startsWith('PMR-VT-'))).toBe(true);
  });

  it('reads a BOM, CR LF and ";" file, numbers lines as in the file, and names unknown or missing columns', () => {
    const texte = '\ufeffnumero_bon;quantite;Couleur\r\n\r\nA-1;"1 250";rouge\r\n"B\r\n2";abc;bleu';
    const analyse = analyserImport(m1, texte, [], MAINTENANT);
    if (analyse === null) throw new Error('analyse attendue');
    expect(analyse.lignes.map((l) => [l.ligne, l.enregistrement.numero_bon, l.enregistrement.quantite])).toEqual([
      [3, 'A-1', 1250],
      [4, 'B\r\n2', 0],
    ]);
    expect(analyse.problemes).toEqual([{ ligne: 4, colonne: 'quantite', message: messageNombreIllisible('abc') }]);
    expect(analyse.colonnesIgnorees).toEqual(['Couleur']);
    expect(analyse.colonnesManquantes).toEqual([
      'Client / Marché',
      'Produit vendu',
      'Unité facturée',
      'Prix unitaire',
      'Montant reçu',
      'Paiement',
      'État livraison',
    ]);
  });

  it('reads "," files and returns nothing for a header without data', () => {
    expect(analyserImport(m1, 'numero_bon,quantite\nA-1,3', [], MAINTENANT)?.lignes[0]?.enregistrement.quantite).toBe(3);
    expect(analyserImport(m1, 'numero_bon;quantite\r\n\r\n', [], MAINTENANT)).toBeNull();
    expect(analyserImport(m1, '', [], MAINTENANT)).toBeNull();
  });
});

describe('writing and taking back an import', () => {
  const lignesDe = (texte: string) => analyserImport(m1, texte, [], MAINTENANT)?.lignes ?? [];
  const FICHIER = [ENTETE, 'A-1;20/11/2026;Awa;2;1000;Espèces', 'A-2;2026-11-21;Ben;abc;500;Espèces'].join('\n');

  it('writes each line as a new record, then deletes exactly those records in one journaled deletion', async () => {
    const { ctx } = await baseDeTest();
    const autre = await sauverEnregistrement(ctx, 'ventes_avicoles', { numero_bon: 'X-1' }, 'proprio');
    const cible = { ctx, table: 'ventes_avicoles', utilisateur: 'proprio', formation: false };
    const r = await ecrireLignes(cible, lignesDe(FICHIER));
    expect([r.importes, r.crees.length, r.erreur]).toEqual([2, 2, null]);
    const stockes = await lireTable(ctx, 'ventes_avicoles');
    expect(stockes.filter((e) => e.id !== autre.id).map((e) => [e.numero_bon, e.date_vente, e.quantite]).sort()).toEqual([
      ['A-1', '20/11/2026', 2],
      ['A-2', '21/11/2026', 0],
    ]);
    expect(importIntact(r.crees, stockes)).toBe(true);

    expect(await annulerImport(ctx, 'ventes_avicoles', r.crees, 'proprio')).toEqual({ ok: true, supprimes: 2 });
    expect((await lireTable(ctx, 'ventes_avicoles')).map((e) => e.id)).toEqual([autre.id]);
    const journal = await lireDernieresEntrees(ctx.db, 10);
    expect(journal.map((e) => e.action)).toEqual(['SUPPRESSION_GROUPEE', 'CREATION', 'CREATION', 'CREATION']);
    expect([journal[0]?.cible, journal[0]?.details]).toEqual(['ventes_avicoles', 'nb=2']);
    expect(await verifierJournal(ctx.db)).toEqual({ intact: true, total: 4 });
    // Tombstones let other devices drop the records too.
    expect((await lireTombstones(ctx)).map((t) => t.id).sort()).toEqual(r.crees.map((c) => c.id).sort());
  });

  it.each([
    ['changed', 'modifie'],
    ['deleted', 'supprime'],
  ])('refuses when a record was %s since, and deletes nothing', async (_nom, action) => {
    const { ctx } = await baseDeTest();
    const cible = { ctx, table: 'ventes_avicoles', utilisateur: 'proprio', formation: false };
    const r = await ecrireLignes(cible, lignesDe(FICHIER));
    const [premier] = r.crees;
    if (premier === undefined) throw new Error('création attendue');
    if (action === 'modifie') await sauverEnregistrement(ctx, 'ventes_avicoles', { id: premier.id, quantite: 9 }, 'proprio');
    else await ctx.db.table('ventes_avicoles').delete(premier.id);
    const avant = await lireDernieresEntrees(ctx.db, 50);

    expect(importIntact(r.crees, await lireTable(ctx, 'ventes_avicoles'))).toBe(false);
    expect(await annulerImport(ctx, 'ventes_avicoles', r.crees, 'proprio')).toEqual({ ok: false, message: messageAnnulationRefusee(1) });
    expect(await lireTable(ctx, 'ventes_avicoles')).toHaveLength(action === 'modifie' ? 2 : 1);
    expect(await lireDernieresEntrees(ctx.db, 50)).toEqual(avant);
  });

  it('keeps the lines written before a failing save and reports the error', async () => {
    const { ctx } = await baseDeTest();
    const cible = { ctx, table: 'ventes_avicoles', utilisateur: 'proprio', formation: false };
    const lignes = lignesDe(FICHIER);
    const [premiere, seconde] = lignes;
    if (premiere === undefined || seconde === undefined) throw new Error('deux lignes attendues');
    // An id of the wrong type makes the store refuse the save.
    const r = await ecrireLignes(cible, [premiere, { ...seconde, enregistrement: { ...seconde.enregistrement, id: 5 } }]);
    expect([r.importes, r.crees.length, r.erreur instanceof Error]).toEqual([1, 1, true]);
    expect(await lireTable(ctx, 'ventes_avicoles')).toHaveLength(1);
  });

  it('records nothing to take back for writes sent to the owner’s device', async () => {
    const { ctx } = await baseDeTest();
    const envoyes: unknown[] = [];
    const mutation = (m: unknown) => {
      envoyes.push(m);
      return Promise.resolve({ ok: true });
    };
    const r = await ecrireLignes({ ctx, table: 'ventes_avicoles', utilisateur: 'collab', formation: false, mutation }, lignesDe(FICHIER));
    expect([r.importes, r.crees, envoyes.length]).toEqual([2, [], 2]);
  });
});
