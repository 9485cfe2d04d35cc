import { afterEach, describe, expect, it, vi } from 'vitest';
import { formatImage } from './images';
import { chargerMoteur, preparerDocument, remplacerChargeurMoteur, texteCouvert, type Moteur } from './moteur';
import { construireDocumentPdf, type DocumentMoteur, type NoeudColonnes } from './pdf';
import { rendreContenuIci } from './rendreIci';
import { messageImagesOmises, preparerImagesContenu, rendreContenu } from './rendu';
import { contenuEssai, PNG_LOGO, profilEssai, WEBP_ENTETE } from './testDocuments';

afterEach(() => {
  remplacerChargeurMoteur(null);
});

/** Every printable ASCII and Latin-1 character: a stand-in for the fonts' character map. */
const LATIN = new Set(Array.from({ length: 0x17f - 0x20 }, (_, i) => i + 0x20));

function moteurFactice(creer: Moteur['creer'] = () => ({ getBase64: () => Promise.resolve('JVBERi0=') })): Moteur {
  return { creer, couverture: LATIN };
}

describe('loading the engine', () => {
  it('loads once for concurrent renderings and reuses the engine', async () => {
    const chargeur = vi.fn(() => Promise.resolve(moteurFactice()));
    remplacerChargeurMoteur(chargeur);
    const [a, b] = await Promise.all([chargerMoteur(), chargerMoteur()]);
    expect(a).toBe(b);
    expect(await chargerMoteur()).toBe(a);
    expect(chargeur).toHaveBeenCalledTimes(1);
  });

  it('forgets a failed load: the next rendering tries again', async () => {
    const moteur = moteurFactice();
    const chargeur = vi.fn<() => Promise<Moteur>>().mockRejectedValueOnce(new Error('Échec du chargement')).mockResolvedValue(moteur);
    remplacerChargeurMoteur(chargeur);
    await expect(rendreContenu(contenuEssai())).rejects.toThrow('Échec du chargement');
    expect(await rendreContenu(contenuEssai())).toEqual({ base64: 'JVBERi0=', imagesOmises: [] });
    expect(chargeur).toHaveBeenCalledTimes(2);
  });
});

describe('image formats', () => {
  it.each([
    [PNG_LOGO, 'png'],
    ['data:image/jpeg;base64,/9j/4AAQSkZJRgABAQ==', 'jpeg'],
    // The declared type does not count, the bytes do.
    ['data:image/png;base64,/9j/4AAQSkZJRgABAQ==', 'jpeg'],
    [WEBP_ENTETE, 'autre'],
    ['data:image/gif;base64,R0lGODlhAQABAAAAACw=', 'autre'],
    ['data:image/svg+xml;utf8,<svg xmlns="http://www.w3.org/2000/svg"/>', 'autre'],
    ['data:image/png;base64,@@@@', 'autre'],
    ['https://exemple.test/logo.png', 'autre'],
  ])('%s → %s', (url, format) => {
    expect(formatImage(url)).toBe(format);
  });
});

describe('readying the images of a content', () => {
  const tous = profilEssai({
    afficherLogo: true,
    logoDataUrl: WEBP_ENTETE,
    apposerSignature: true,
    signatureDataUrl: PNG_LOGO,
    apposerCachet: false,
    cachetDataUrl: WEBP_ENTETE,
  });

  it('converts only the printed images the engine refuses, and leaves the stored profile as it is', async () => {
    const convertir = vi.fn(() => Promise.resolve(PNG_LOGO));
    const contenu = contenuEssai({ structure: tous });
    const { contenu: pret, imagesOmises } = await preparerImagesContenu(contenu, convertir);
    expect(convertir).toHaveBeenCalledTimes(1);
    expect([pret.structure.logoDataUrl, pret.structure.signatureDataUrl, pret.structure.cachetDataUrl]).toEqual([PNG_LOGO, PNG_LOGO, WEBP_ENTETE]);
    expect(imagesOmises).toEqual([]);
    expect(contenu.structure.logoDataUrl).toBe(WEBP_ENTETE);
  });

  it.each([
    ['cannot be decoded', () => Promise.reject(new Error('decode'))],
    ['converts to something that is not PNG', () => Promise.resolve('data:,')],
  ])('leaves out an image that %s, and names it', async (_cas, convertir) => {
    const { contenu, imagesOmises } = await preparerImagesContenu(contenuEssai({ structure: tous }), convertir);
    expect(contenu.structure.logoDataUrl).toBeUndefined();
    expect(imagesOmises).toEqual(['logo']);
    expect(messageImagesOmises(imagesOmises)).toBe('Image illisible laissée hors du document : logo.');
    // The letterhead's centre is then empty, as without a logo.
    expect((construireDocumentPdf(contenu).content[1] as NoeudColonnes).columns[1]).toEqual({ width: 108, text: '' });
  });
});

describe('preparing an engine document', () => {
  const avecLogo = (logoDataUrl: string) =>
    construireDocumentPdf(contenuEssai({ structure: profilEssai({ afficherLogo: true, logoDataUrl }) }));
  const centre = (d: DocumentMoteur) => (d.content[1] as NoeudColonnes).columns[1];

  it('converts an image the engine refuses to PNG and leaves the stored one as it is', async () => {
    const document = avecLogo(WEBP_ENTETE);
    const convertir = vi.fn(() => Promise.resolve(PNG_LOGO));
    const { document: pret, imagesOmises } = await preparerDocument(document, LATIN, convertir);
    expect(convertir).toHaveBeenCalledWith(WEBP_ENTETE);
    expect(pret.images).toEqual({ logo: PNG_LOGO });
    expect(centre(pret)).toMatchObject({ image: 'logo' });
    expect(imagesOmises).toEqual([]);
    expect(document.images).toEqual({ logo: WEBP_ENTETE });
  });

  it('passes PNG and JPEG through without converting them', async () => {
    const convertir = vi.fn(() => Promise.reject(new Error('inutile')));
    const { document: pret } = await preparerDocument(avecLogo(PNG_LOGO), LATIN, convertir);
    expect(pret.images).toEqual({ logo: PNG_LOGO });
    expect(convertir).not.toHaveBeenCalled();
  });

  it.each([
    ['cannot be decoded', () => Promise.reject(new Error('decode'))],
    ['converts to something that is not PNG', () => Promise.resolve('data:,')],
  ])('leaves out an image that %s, with a message', async (_cas, convertir) => {
    const { document: pret, imagesOmises } = await preparerDocument(avecLogo(WEBP_ENTETE), LATIN, convertir);
    expect(pret.images).toEqual({});
    expect(centre(pret)).toEqual({ width: 108, text: '' });
    expect(imagesOmises).toEqual(['logo']);
    expect(messageImagesOmises(imagesOmises)).toBe('Image illisible laissée hors du document : logo.');
  });

  it('replaces every character the fonts lack, in every text of the document', async () => {
    const contenu = contenuEssai({ titre: 'Vente 🐔', lignes: [['ﬁn', 'Ω\nx', '']] });
    const { document: pret } = await preparerDocument(construireDocumentPdf(contenu), LATIN, () => Promise.reject(new Error()));
    const textes = JSON.stringify(pret.content);
    expect(textes).toContain('VENTE ?');
    expect(textes).toContain('"fin"');
    expect(textes).toContain('"?\\nx"');
  });

  it.each([
    ['plain text', 'plain text'],
    ['ligne 1\nligne 2', 'ligne 1\nligne 2'],
    ['①', '1'],
    ['ǅ', 'Dž'],
    ['😀', '?'],
  ])('%j → %j', (entree, sortie) => {
    expect(texteCouvert(entree, LATIN)).toBe(sortie);
  });
});

describe('rendering', () => {
  it('renders without the images when the engine rejects one, and names them', async () => {
    const documents: DocumentMoteur[] = [];
    const creer = vi.fn((d: DocumentMoteur) => {
      documents.push(d);
      return { getBase64: () => (Object.keys(d.images).length > 0 ? Promise.reject(new Error('Unknown image format.')) : Promise.resolve('JVBERi0=')) };
    });
    remplacerChargeurMoteur(() => Promise.resolve(moteurFactice(creer)));
    const structure = profilEssai({ afficherLogo: true, logoDataUrl: PNG_LOGO, apposerCachet: true, cachetDataUrl: PNG_LOGO });
    const rendu = await rendreContenuIci(contenuEssai({ structure }));
    expect(rendu).toEqual({ base64: 'JVBERi0=', imagesOmises: ['logo', 'cachet'] });
    expect(creer).toHaveBeenCalledTimes(2);
    expect(JSON.stringify(documents[1]?.content)).not.toContain('"image"');
  });

  it('fails with the engine’s error when the document itself is rejected', async () => {
    const creer = () => ({ getBase64: () => Promise.reject(new Error('Document refusé')) });
    remplacerChargeurMoteur(() => Promise.resolve(moteurFactice(creer)));
    await expect(rendreContenuIci(contenuEssai())).rejects.toThrow('Document refusé');
  });
});
