/**
 * The HTML print page of a document content: the same letterhead, title,
 * table and signature as the PDF, laid out for the browser's print dialog.
 */
import {
  BLEU,
  ENCRE,
  FOND_ALTERNE,
  FOND_TOTAUX,
  fonctionSignataire,
  GRIS_BORD,
  GRIS_REGLE,
  imagesSignature,
  logoAffiche,
  nomSignataire,
  OR,
  PART_BANDE_BLEUE,
  titreMajuscules,
  villeSignature,
  type ContenuDocument,
} from './contenu';
import { densiteOuNormale, geometriePage, libellePageOrientation, PADDINGS_DENSITE, type StyleCellule } from './geometrie';

/** The text with &, <, > and " replaced by their entities; an absent value gives "". */
export function echapperHtml(texte: string | null | undefined): string {
  if (texte === null || texte === undefined) return '';
  return texte.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;').replace(/"/g, '&quot;');
}

/**
 * An image source for the page: only image data URLs are taken (escaped for
 * their attribute), so a profile value can never inject markup or load
 * anything from elsewhere.
 */
function sourceImage(dataUrl: string | undefined): string | undefined {
  if (dataUrl === undefined || !/^data:image\/[a-z0-9.+-]+[;,]/i.test(dataUrl)) return undefined;
  return echapperHtml(dataUrl);
}

function styleCellule(style: StyleCellule | undefined, alignementColonne: string, densite: string): string {
  const h = style?.h ?? alignementColonne;
  const v = style?.v ?? 'middle';
  const pad = PADDINGS_DENSITE[densiteOuNormale(style?.pad ?? densite)].css;
  return `text-align:${h};vertical-align:${v};padding:${pad}`;
}

function feuilleDeStyle(contenu: ContenuDocument): string {
  const orientation = contenu.orientation ?? 'portrait';
  const g = geometriePage(orientation);
  const bleu = Math.round(PART_BANDE_BLEUE * 100);
  return `
@page { size: A4 ${orientation}; margin: ${g.margeCssMm}mm;
  @bottom-right { content: "Page " counter(page) " / " counter(pages); font: 10.5px Inter, Arial, sans-serif; color: #5A6070; } }
html, body { margin: 0; padding: 0; background: #FFFFFF; }
body { font-family: Inter, Arial, sans-serif; color: ${ENCRE}; -webkit-print-color-adjust: exact; print-color-adjust: exact; }
.bande { display: flex; height: 5px; margin-bottom: 10px; }
.bande .bleu { width: ${bleu}%; background: ${BLEU}; }
.bande .or { flex: 1; background: ${OR}; }
.entete { display: grid; grid-template-columns: 1fr auto 1fr; gap: 14px; align-items: start; padding-bottom: 12px; border-bottom: 2px solid ${BLEU}; margin-bottom: 16px; }
.nom { font-weight: 800; color: ${BLEU}; font-size: 15px; }
.logo { width: 110px; text-align: center; }
.logo img { max-height: 54px; max-width: 110px; }
.droite { font-size: 11.5px; color: #334155; text-align: right; white-space: pre-line; }
h1 { text-align: center; font-size: 16px; margin: 0 0 14px; }
table { width: 100%; border-collapse: collapse; border: 1pt solid ${GRIS_BORD}; font-size: ${orientation === 'landscape' ? 11 : 12}px; }
thead { display: table-header-group; }
tr { break-inside: avoid; page-break-inside: avoid; }
th, td { overflow-wrap: anywhere; word-break: break-word; white-space: pre-line; }
th { color: #FFFFFF; background: ${BLEU}; border: 0.75pt solid #93A8D8; }
td { border: 0.75pt solid ${GRIS_REGLE}; }
tr.alterne td { background: ${FOND_ALTERNE}; }
tr.totaux td { background: ${FOND_TOTAUX}; font-weight: 700; }
.signature { width: 270px; margin: 24px 0 0 auto; text-align: center; font-size: 12px; break-inside: avoid; page-break-inside: avoid; }
.fonction { font-weight: 700; margin-top: 4px; }
.images { display: flex; justify-content: center; align-items: center; gap: 12px; margin: 8px 0; }
.images .sig { max-height: 66px; max-width: 130px; }
.images .cachet { max-height: 76px; max-width: 76px; }
.importee { font-size: 10px; color: ${GRIS_BORD}; font-style: italic; }
.emplacement { font-size: 11px; color: ${GRIS_BORD}; margin: 26px 0 34px; }
.signataire { font-weight: 800; color: ${BLEU}; margin-top: 6px; }
.pied { display: flex; justify-content: space-between; margin-top: 20px; border-top: 1px solid #CBD5E1; padding-top: 8px; font-size: 10.5px; color: #5A6070; }
`;
}

function tableauHtml(contenu: ContenuDocument): string {
  const densite = densiteOuNormale(contenu.densiteTableau);
  const colonne = (i: number) => contenu.alignements?.[i] ?? 'left';
  const entetes = contenu.entetes
    .map((t, i) => `<th style="${styleCellule(contenu.alignementsEntetes?.[i], colonne(i), densite)}">${echapperHtml(t)}</th>`)
    .join('');
  const lignes = contenu.lignes.map((ligne, r) => {
    const cellules = contenu.entetes
      .map((_, i) => `<td style="${styleCellule(contenu.alignementsCellules?.[r]?.[i], colonne(i), densite)}">${echapperHtml(ligne[i] ?? '')}</td>`)
      .join('');
    return `<tr${r % 2 === 1 ? ' class="alterne"' : ''}>${cellules}</tr>`;
  });
  const totaux = contenu.ligneTotaux ?? [];
  if (totaux.length > 0) {
    const padding = PADDINGS_DENSITE[densite].css;
    const cellules = contenu.entetes
      .map((_, i) => `<td style="text-align:${colonne(i)};vertical-align:middle;padding:${padding}">${echapperHtml(totaux[i] ?? '')}</td>`)
      .join('');
    lignes.push(`<tr class="totaux">${cellules}</tr>`);
  }
  return `<table><thead><tr>${entetes}</tr></thead><tbody>${lignes.join('')}</tbody></table>`;
}

function signatureHtml(contenu: ContenuDocument): string {
  const s = contenu.structure;
  const { signature, cachet } = imagesSignature(s);
  const srcSignature = sourceImage(signature);
  const srcCachet = sourceImage(cachet);
  const parties = [
    `<div>Fait à ${echapperHtml(villeSignature(s))}, le ${echapperHtml(contenu.dateDocument)}</div>`,
    `<div class="fonction">${echapperHtml(fonctionSignataire(s))}</div>`,
  ];
  if (srcSignature !== undefined || srcCachet !== undefined) {
    const images = [
      srcSignature === undefined ? '' : `<img class="sig" src="${srcSignature}" alt="Signature">`,
      srcCachet === undefined ? '' : `<img class="cachet" src="${srcCachet}" alt="Cachet">`,
    ].join('');
    parties.push(`<div class="images">${images}</div>`, '<div class="importee">Signature importée</div>');
  } else {
    parties.push('<div class="emplacement">Signature et cachet</div>');
  }
  const nom = nomSignataire(s);
  if (nom !== '') parties.push(`<div class="signataire">${echapperHtml(nom)}</div>`);
  return `<div class="signature">${parties.join('')}</div>`;
}

/**
 * The complete print page. The page numbers come from the printer's page
 * counters (in the page margin, where the browser supports it): a number
 * written into the page itself could only ever say "1 / 1".
 */
export function construirePageImpression(contenu: ContenuDocument): string {
  const orientation = contenu.orientation ?? 'portrait';
  const s = contenu.structure;
  const logo = sourceImage(logoAffiche(s));
  let droite = echapperHtml(s.mentionsDroite);
  if ((contenu.reference ?? '') !== '') droite += `\nRéf. : ${echapperHtml(contenu.reference)}`;
  droite += `\nDate : ${echapperHtml(contenu.dateDocument)}`;
  return `<!doctype html>
<html lang="fr"><head><meta charset="utf-8"><title>${echapperHtml(contenu.titre)}</title><style>${feuilleDeStyle(contenu)}</style></head>
<body>
<div class="bande"><div class="bleu"></div><div class="or"></div></div>
<div class="entete"><div class="nom">${echapperHtml(s.nomOrganisme)}</div><div class="logo">${logo === undefined ? '' : `<img src="${logo}" alt="Logo">`}</div><div class="droite">${droite}</div></div>
<h1>${echapperHtml(titreMajuscules(contenu.titre))}</h1>
${tableauHtml(contenu)}
${contenu.signable ? signatureHtml(contenu) : ''}
<div class="pied"><span></span><span>${libellePageOrientation(orientation)}</span></div>
</body></html>`;
}
