// @vitest-environment node
/**
 * Real PDFs: rendered by the real engine with its Roboto store, then checked
 * with qpdf and poppler. Slower than the other tests, so each builds few files.
 */
import { afterAll, describe, expect, it } from 'vitest';
import type { ContenuDocument } from './contenu';
import { motsAvecBoites, nettoyerPdf, policesEmbarquees, verifierPdf, type PdfVerifie } from './outilsPdf';
import { rendreContenu } from './rendu';
import { avecCalcules, moduleParId, type DefinitionModule } from '../records/catalogue';
import { etatListe, ficheEnregistrement, ficheVierge, type ContexteDocuments } from './documentsModule';
import { reglagesParDefaut } from './preferences';
import { contenuEssai, PNG_LOGO, profilEssai, WEBP_ENTETE } from './testDocuments';

const DELAI = 60_000;

afterAll(nettoyerPdf);

/** No canvas in Node: the WebP stand-in decodes to the PNG logo. */
const convertir = (url: string) => (url === WEBP_ENTETE ? Promise.resolve(PNG_LOGO) : Promise.reject(new Error('illisible')));

async function rendre(contenu: ContenuDocument, nom: string): Promise<PdfVerifie & { imagesOmises: string[] }> {
  const rendu = await rendreContenu(contenu, convertir);
  return { ...verifierPdf(rendu.base64, nom), imagesOmises: rendu.imagesOmises };
}

/** Rows with two lines each, so that a split row would show one line on each page. */
function lignes(n: number): string[][] {
  return Array.from({ length: n }, (_, i) => {
    const k = String(i + 1).padStart(3, '0');
    return [`L${k}`, `Client ${k}\nsuite L${k}`, `${k}\u00a0000 FCFA`];
  });
}

describe('rendered PDF', () => {
  it(
    'one page, portrait: A4, letterhead, capitals, totals and footer',
    async () => {
      const pdf = await rendre(
        contenuEssai({
          lignes: lignes(3),
          ligneTotaux: ['TOTAL (3)', '', '6\u202f000 FCFA'],
          structure: profilEssai({ niveaux: ['Élevage de poulets de chair'], afficherLogo: true, logoDataUrl: WEBP_ENTETE }),
        }),
        'portrait',
      );
      expect([pdf.pages, pdf.largeur, pdf.hauteur]).toEqual([1, 595.28, 841.89]);
      const texte = pdf.textes[0] ?? '';
      for (const attendu of [
        'Ferme Avicole du Pool',
        'Élevage de poulets de chair',
        'République du Congo',
        'Réf. : PMR-VT-001',
        'Date : 28/11/2026',
        'ÉTAT DES VENTES',
        'N° bon',
        'TOTAL (3)',
        'Fait à Brazzaville, le 28/11/2026',
        'Signature et cachet',
        'A4 Portrait · Page 1 sur 1',
      ]) {
        expect(texte).toContain(attendu);
      }
      // The narrow no-break space became a no-break space the font draws.
      expect(texte).toMatch(/6\u00a0?\s?000 FCFA/);
      expect(pdf.imagesOmises).toEqual([]);
      expect(policesEmbarquees(pdf.chemin).every((p) => /Roboto/.test(p))).toBe(true);
    },
    DELAI,
  );

  it(
    'sixty rows: headings on every page, no row split, signature whole, numbered pages',
    async () => {
      const pdf = await rendre(contenuEssai({ lignes: lignes(60), ligneTotaux: ['TOTAL (60)', '', ''], orientation: 'landscape' }), 'soixante');
      expect([pdf.largeur, pdf.hauteur]).toEqual([841.89, 595.28]);
      expect(pdf.pages).toBeGreaterThanOrEqual(2);
      pdf.textes.forEach((texte, i) => {
        // A page that holds rows starts with the heading row (the signature may stand alone on the last).
        if (/L\d{3}/.test(texte)) expect(texte).toMatch(/N° bon\s+Client\s+Montant/);
        expect(texte).toContain(`A4 Paysage · Page ${i + 1} sur ${pdf.pages}`);
      });
      for (let k = 1; k <= 60; k += 1) {
        const code = `L${String(k).padStart(3, '0')}`;
        const pages = pdf.textes.flatMap((t, i) => (t.includes(` ${code}`) || t.includes(`${code} `) ? [i] : []));
        const suite = pdf.textes.flatMap((t, i) => (t.includes(`suite ${code}`) ? [i] : []));
        expect(suite, code).toHaveLength(1);
        expect(pages, code).toContain(suite[0]);
      }
      const avecLignes = pdf.textes.filter((t) => /L\d{3}/.test(t));
      expect(avecLignes.at(-1)).toContain('TOTAL (60)');
      // The block is kept whole: its first and last lines are on the same page.
      const signature = pdf.textes.flatMap((t, i) => (t.includes('Fait à Brazzaville') ? [i] : []));
      expect(signature).toEqual(pdf.textes.flatMap((t, i) => (t.includes('Signature et cachet') ? [i] : [])));
    },
    DELAI,
  );

  it(
    'a cell of thousands of characters in one word stays inside the page',
    async () => {
      const mot = 'QXZW'.repeat(1250);
      const long = 'très long texte '.repeat(200);
      const pdf = await rendre(contenuEssai({ lignes: [['L001', mot, long], ['L002', 'b', 'c']] }), 'long');
      expect(pdf.pages).toBeGreaterThanOrEqual(2);
      const mots = motsAvecBoites(pdf.chemin);
      expect(mots.length).toBeGreaterThan(100);
      const deborde = mots.filter((m) => m.xMin < 27 || m.xMax > pdf.largeur - 27 || m.yMax > pdf.hauteur);
      expect(deborde).toEqual([]);
      // Every character of the long word is printed somewhere.
      const lettres = mots.filter((m) => /^[QXZW]+$/.test(m.texte)).reduce((n, m) => n + m.texte.length, 0);
      expect(lettres).toBe(mot.length);
      expect(pdf.textes.join('')).toContain('L002');
    },
    DELAI,
  );

  it(
    'an image that cannot be decoded is left out, and the document still renders',
    async () => {
      const structure = profilEssai({ afficherLogo: true, logoDataUrl: 'data:image/bmp;base64,Qk0=', apposerSignature: true, signatureDataUrl: PNG_LOGO });
      const pdf = await rendre(contenuEssai({ structure }), 'image-illisible');
      expect(pdf.imagesOmises).toEqual(['logo']);
      expect(pdf.textes[0]).toContain('Signature importée');
    },
    DELAI,
  );
});

describe('rendered module documents', () => {
  const module1 = moduleParId('module1') as DefinitionModule;
  const ctx: ContexteDocuments = { module: module1, structure: profilEssai(), reglages: reglagesParDefaut(), date: '01/12/2026' };
  const ventes = Array.from({ length: 60 }, (_, i) => {
    const k = String(i + 1).padStart(3, '0');
    return {
      ...avecCalcules(module1, { numero_bon: `PMR-VT-${k}`, date_vente: '28/11/2026', nom_client: `Client ${k}`, categorie_vente: 'Poulets de chair vifs', quantite: 10, prix_unitaire: 4200, montant_verse: 40000 }),
      id: `id-${k}`,
    };
  });

  it(
    'a list statement of 60 sales: every row whole on one page, headings and numbers on every page, totals at the end',
    async () => {
      const pdf = await rendre(etatListe(ctx, ventes, `État — ${module1.nom}`, 'portrait'), 'etat-60');
      expect([pdf.largeur, pdf.hauteur]).toEqual([595.28, 841.89]);
      expect(pdf.pages).toBeGreaterThanOrEqual(2);
      pdf.textes.forEach((texte, i) => {
        expect(texte).toContain(`A4 Portrait · Page ${i + 1} sur ${pdf.pages}`);
        if (texte.includes('PMR-VT-')) expect(texte).toMatch(/N° bon livraison\s+Date vente\s+Client \/ Marché/);
      });
      expect(pdf.textes[1]).toContain(`Page 2 sur ${pdf.pages}`);
      const occurrences = ventes.map((v) => pdf.textes.join('\f').split(v.numero_bon).length - 1);
      expect(occurrences).toEqual(Array<number>(60).fill(1));
      const texte = pdf.textes.join('\n');
      expect(texte).toContain('ÉTAT — VENTES POULETS DE CHAIR');
      expect(texte).toMatch(/TOTAL \(60\)\s+2\u00a0?\s?520\u00a0?\s?000 FCFA\s+120\u00a0?\s?000 FCFA/);
    },
    DELAI,
  );

  it(
    'a record sheet in landscape and a blank form in portrait',
    async () => {
      const fiche = await rendre(ficheEnregistrement(ctx, ventes[0] ?? { id: 'x' }, module1.objetCentral, 'landscape'), 'fiche');
      expect([fiche.pages, fiche.largeur]).toEqual([1, 841.89]);
      expect(fiche.textes[0]).toMatch(/Rubrique\s+Information\s+Rubrique\s+Information/);
      expect(fiche.textes[0]).toContain('Réf. : PMR-VT-001');
      expect(fiche.textes[0]).toContain('VENTE AVICOLE');
      const vierge = await rendre(ficheVierge(ctx, 'portrait'), 'vierge');
      expect(vierge.pages).toBe(1);
      expect(vierge.textes[0]).toMatch(/Repère\s+N° bon\s+Date vente/);
      // pdftotext closes up the box's inner space.
      expect(vierge.textes[0]).toMatch(/\b12\s+\[ ?\]/);
      expect(vierge.textes[0]).not.toContain('Signature et cachet');
    },
    DELAI,
  );
});
