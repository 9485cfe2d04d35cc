import { describe, expect, it } from 'vitest';
import type { ContenuDocument } from './contenu';
import { construirePageImpression, echapperHtml } from './html';
import { contenuEssai, PNG_LOGO, profilEssai } from './testDocuments';

function page(modifs: Partial<ContenuDocument> = {}): Document {
  return new DOMParser().parseFromString(construirePageImpression(contenuEssai(modifs)), 'text/html');
}

describe('escape HTML', () => {
  it.each([
    ['<b>"A" & B</b>', '&lt;b&gt;&quot;A&quot; &amp; B&lt;/b&gt;'],
    ["l'apostrophe reste", "l'apostrophe reste"],
    ['', ''],
    [undefined, ''],
    [null, ''],
  ])('%j → %j', (texte, attendu) => {
    expect(echapperHtml(texte)).toBe(attendu);
  });
});

describe('print page', () => {
  it.each([
    ['portrait', 'size: A4 portrait; margin: 12mm', '12px'],
    ['landscape', 'size: A4 landscape; margin: 10mm', '11px'],
  ] as const)('%s page rule and table text size', (orientation, regle, taille) => {
    const html = construirePageImpression(contenuEssai({ orientation }));
    expect(html).toContain(regle);
    expect(html).toMatch(new RegExp(`table \\{[^}]*font-size: ${taille}`));
    const doc = new DOMParser().parseFromString(html, 'text/html');
    expect(doc.documentElement.lang).toBe('fr');
    expect(doc.title).toBe('État des ventes');
  });

  it('prints the name, the right block, the title in capitals and the table', () => {
    const doc = page({ ligneTotaux: ['TOTAL (2)', '', '293\u00a0500 FCFA'], alignements: ['center', 'left', 'right'] });
    expect(doc.querySelector('.nom')?.textContent).toBe('Ferme Avicole du Pool');
    expect(doc.querySelector('.droite')?.textContent).toBe('République du Congo\nDevise : FCFA (XAF)\nRéf. : PMR-VT-001\nDate : 28/11/2026');
    expect(doc.querySelector('h1')?.textContent).toBe('ÉTAT DES VENTES');
    expect([...doc.querySelectorAll('thead th')].map((th) => th.textContent)).toEqual(['N° bon', 'Client', 'Montant']);
    const lignes = [...doc.querySelectorAll('tbody tr')];
    expect(lignes.map((tr) => tr.className)).toEqual(['', 'alterne', 'totaux']);
    expect(lignes[2]?.querySelector('td:last-child')?.getAttribute('style')).toBe('text-align:right;vertical-align:middle;padding:10px 12px');
  });

  it('keeps an empty first line in the right block when there are no mentions', () => {
    const doc = page({ structure: profilEssai({ mentionsDroite: '' }), reference: '' });
    expect(doc.querySelector('.droite')?.textContent).toBe('\nDate : 28/11/2026');
  });

  it('styles each cell by its own style, else the column, middle and the table density', () => {
    const doc = page({
      entetes: ['A', 'B'],
      lignes: [['1', '2']],
      alignements: ['right', 'center'],
      densiteTableau: 'compact',
      alignementsEntetes: [{ h: 'left', v: 'bottom', pad: 'confort' }, {}],
      alignementsCellules: [[{ v: 'top' }, {}]],
    });
    expect([...doc.querySelectorAll('th')].map((c) => c.getAttribute('style'))).toEqual([
      'text-align:left;vertical-align:bottom;padding:14px 16px',
      'text-align:center;vertical-align:middle;padding:6px 9px',
    ]);
    expect([...doc.querySelectorAll('td')].map((c) => c.getAttribute('style'))).toEqual([
      'text-align:right;vertical-align:top;padding:6px 9px',
      'text-align:center;vertical-align:middle;padding:6px 9px',
    ]);
  });

  it('escapes every text that comes from the user', () => {
    const piege = '<img src=x onerror="alert(1)">';
    const doc = page({
      titre: piege,
      lignes: [[piege, piege, piege]],
      structure: profilEssai({ nomOrganisme: piege, mentionsDroite: piege, signataireNom: piege }),
    });
    expect(doc.querySelectorAll('img')).toHaveLength(0);
    expect(doc.querySelector('.nom')?.textContent).toBe(piege);
  });

  it('shows only image data URLs and escapes them in their attribute', () => {
    const structure = profilEssai({ afficherLogo: true, logoDataUrl: 'data:image/png;base64,AA"><script>x</script>' });
    expect(page({ structure }).querySelector('.logo img')?.getAttribute('src')).toBe('data:image/png;base64,AA"><script>x</script>');
    expect(page({ structure }).querySelectorAll('script')).toHaveLength(0);
    const ailleurs = profilEssai({ afficherLogo: true, logoDataUrl: 'https://exemple.test/logo.png' });
    expect(page({ structure: ailleurs }).querySelector('.logo img')).toBeNull();
    expect(page({ structure: profilEssai({ afficherLogo: true, logoDataUrl: PNG_LOGO }) }).querySelector('.logo img')?.getAttribute('alt')).toBe('Logo');
  });

  it.each([
    [{}, ['Fait à Brazzaville, le 28/11/2026', 'Le Responsable', 'Signature et cachet']],
    [
      { apposerSignature: true, signatureDataUrl: PNG_LOGO, villeSignature: '', signataireNom: 'Awa Mabiala' },
      ['Fait à ________, le 28/11/2026', 'Le Responsable', '', 'Signature importée', 'Awa Mabiala'],
    ],
  ])('signature block %j', (profil, textes) => {
    const bloc = page({ structure: profilEssai(profil) }).querySelector('.signature');
    expect([...(bloc?.children ?? [])].map((e) => e.textContent)).toEqual(textes);
  });

  it('has no signature block when not signable', () => {
    expect(page({ signable: false }).querySelector('.signature')).toBeNull();
  });

  it('never writes a page number into the page itself; the page counters number the sheets', () => {
    const html = construirePageImpression(contenuEssai({ orientation: 'landscape' }));
    expect(html).not.toMatch(/Page 1 \/ 1/);
    expect(html).toContain('counter(page)');
    expect(new DOMParser().parseFromString(html, 'text/html').querySelector('.pied')?.textContent).toBe('A4 Paysage');
  });
});
