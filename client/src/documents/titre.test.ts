// @vitest-environment node
/**
 * Certificates and diplomas: the texts of the engine document, then real
 * PDFs rendered by the engine and read back with qpdf and poppler.
 */
import { afterAll, describe, expect, it } from 'vitest';
import { nettoyerPdf, verifierPdf } from './outilsPdf';
import type { NoeudTexte } from './pdf';
import { rendreTitre } from './rendu';
import { PNG_LOGO } from './testDocuments';
import { construireDocumentTitre, declarationEcran, nomFichierTitre, type DonneesTitre, type TitreAImprimer } from './titre';

afterAll(nettoyerPdf);

const CERTIFICAT: DonneesTitre & { apprenant: string } = {
  typeTitre: 'certificat',
  moduleNom: 'Ventes & Œufs',
  note: 16,
  dateReussite: '28/11/2026',
  dateDelivrance: '28/11/2026',
  reference: 'CERT-PMR-MODULE1-9087',
  apprenant: 'Awa Traoré',
};
const DIPLOME: DonneesTitre & { apprenant: string } = {
  typeTitre: 'diplome',
  dateReussite: '02/12/2026',
  dateDelivrance: '02/12/2026',
  reference: 'DIPL-PMR-0042',
  apprenant: 'Awa Traoré',
};
const IMAGES = { logo: PNG_LOGO, signature: PNG_LOGO, cachet: PNG_LOGO };

/** Every text of the engine document, in order. */
function textes(titre: TitreAImprimer): string[] {
  const tout: string[] = [];
  const parcourir = (n: unknown): void => {
    if (typeof n !== 'object' || n === null) return;
    const t = (n as Partial<NoeudTexte>).text;
    if (typeof t === 'string') tout.push(t);
    for (const v of Object.values(n)) if (typeof v === 'object') parcourir(v);
  };
  const doc = construireDocumentTitre(titre);
  parcourir(doc.content);
  parcourir(doc.footer(1, 1));
  return tout;
}

describe('titre : textes et noms de fichier', () => {
  it('noms de fichier et énoncé de l’écran', () => {
    expect(nomFichierTitre(CERTIFICAT)).toBe('Certificat-KESTOR-CERT-PMR-MODULE1-9087.pdf');
    expect(nomFichierTitre(DIPLOME)).toBe('Diplome-KESTOR-DIPL-PMR-0042.pdf');
    expect(declarationEcran(CERTIFICAT, 'Awa Traoré')).toBe(
      'KESTOR certifie que Awa Traoré a réussi le module « Ventes & Œufs » de KESTOR Plumora avec la note vérifiée de 16/20.',
    );
    expect(declarationEcran(DIPLOME, 'Awa Traoré')).toBe(
      "KESTOR certifie que Awa Traoré a réussi l'intégralité des 5 modules de formation à l'utilisation de KESTOR Plumora.",
    );
  });

  it('certificat à 16 : la note dans l’énoncé (avec le seuil fixe) et dans la ligne « Module validé »', () => {
    const t = textes({ donnees: CERTIFICAT, images: IMAGES });
    expect(t).toContain(
      'KESTOR certifie que Awa Traoré a réussi avec succès le module « Ventes & Œufs » de la formation officielle à l\'utilisation de KESTOR Plumora, avec la note vérifiée de 16/20 (seuil requis : 14/20).',
    );
    expect(t[t.indexOf('Module validé') + 1]).toBe('Ventes & Œufs — Note 16/20');
    expect(t[t.indexOf('Application métier') + 1]).toBe('KESTOR Plumora (v1.0.1)');
    expect(t[t.indexOf('Date de réussite / Date de délivrance') + 1]).toBe('28/11/2026 / 28/11/2026');
    expect(t).toContain('Réf. CERT-PMR-MODULE1-9087 · Page 1 / 1');
  });

  it('sans module ni note : vide et 0 ; sans image : rien dans le dictionnaire', () => {
    const sans: DonneesTitre & { apprenant: string } = { ...CERTIFICAT };
    delete sans.moduleNom;
    delete sans.note;
    const titre = { donnees: sans, images: { logo: '', signature: '', cachet: '' } };
    const t = textes(titre);
    expect(t.some((x) => x.includes('le module «  » de la formation') && x.includes('note vérifiée de 0/20'))).toBe(true);
    expect(t).toContain(' — Note 0/20');
    expect(construireDocumentTitre(titre).images).toEqual({});
  });
});

describe('titre : PDF rendu', () => {
  // No canvas in Node: the publisher's drawings stand as the PNG test logo.
  const convertir = () => Promise.resolve(PNG_LOGO);
  it(
    'certificat et diplôme : une page A4 portrait, lisibles, sans image perdue',
    async () => {
      const svg = 'data:image/svg+xml;charset=utf-8,%3Csvg%20xmlns%3D%22http%3A%2F%2Fwww.w3.org%2F2000%2Fsvg%22%2F%3E';
      const images = { logo: svg, signature: svg, cachet: svg };
      const certificat = await rendreTitre({ donnees: CERTIFICAT, images }, convertir);
      expect(certificat.imagesOmises).toEqual([]);
      const c = verifierPdf(certificat.base64, 'certificat');
      expect([c.pages, c.largeur, c.hauteur]).toEqual([1, 595.28, 841.89]);
      const texteC = (c.textes[0] ?? '').replace(/\s+/g, ' ');
      for (const attendu of [
        'KESTOR',
        'WhatsApp officiel : +242060000000',
        'Réf. : CERT-PMR-MODULE1-9087',
        'Réussite : 28/11/2026',
        'Délivré le : 28/11/2026',
        'CERTIFICAT OFFICIEL DE RÉUSSITE DE MODULE',
        'Décerné à',
        'Awa Traoré',
        'note vérifiée de 16/20 (seuil requis : 14/20).',
        'Ventes & Œufs — Note 16/20',
        'Fait à Brazzaville, le 28/11/2026',
        'POUR KESTOR',
        'Directeur général',
        'Jean-Marc Mabiala',
        'Réf. CERT-PMR-MODULE1-9087 · Page 1 / 1',
      ]) {
        expect(texteC).toContain(attendu);
      }

      const diplome = verifierPdf((await rendreTitre({ donnees: DIPLOME, images }, convertir)).base64, 'diplome');
      expect(diplome.pages).toBe(1);
      const texteD = (diplome.textes[0] ?? '').replace(/\s+/g, ' ');
      expect(texteD).toContain('DIPLÔME OFFICIEL KESTOR DE FIN DE FORMATION');
      expect(texteD).toContain("l'application métier KESTOR Plumora (v1.0.1).");
      expect(texteD).toContain('Parcours validé');
      expect(texteD).toContain('Intégralité des 5 modules métier');
    },
    60_000,
  );

  it(
    'une image que le navigateur ne sait pas dessiner est laissée de côté et nommée',
    async () => {
      const rendu = await rendreTitre(
        { donnees: CERTIFICAT, images: { logo: 'data:image/svg+xml,x', signature: PNG_LOGO, cachet: PNG_LOGO } },
        () => Promise.reject(new Error('illisible')),
      );
      expect(rendu.imagesOmises).toEqual(['logo']);
      expect(verifierPdf(rendu.base64, 'sans-logo').pages).toBe(1);
    },
    60_000,
  );
});
