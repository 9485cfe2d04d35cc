/**
 * Certificates and diplomas: titles issued in the publisher's name, with a
 * fixed one-page layout of their own. None of the organisation profile
 * appears on them. Pure: the engine document is built here and rendered by
 * the same engine as every other document.
 */
import { IDENTITE } from '../records/catalogue';
import {
  MARQUE_EDITEUR,
  NOM_RESPONSABLE,
  SLOGAN_EDITEUR,
  TELEPHONE_SUPPORT_AFFICHE,
  TITRE_RESPONSABLE,
  VILLE_DELIVRANCE,
} from '../host/editeur';
import { BLEU, ENCRE, GRIS_REGLE, OR } from './contenu';
import { IMAGE_CACHET, IMAGE_LOGO, IMAGE_SIGNATURE, texteDocument, type DocumentMoteur, type Noeud, type NoeudColonnes } from './pdf';

export type TypeTitre = 'certificat' | 'diplome';

export interface DonneesTitre {
  typeTitre: TypeTitre;
  /** Certificate only. */
  moduleNom?: string;
  /** Best note out of 20; certificate only. */
  note?: number;
  /** "JJ/MM/AAAA". */
  dateReussite: string;
  dateDelivrance: string;
  reference: string;
  /** The learner's full name, added when the PDF is made. */
  apprenant?: string;
}

/** The publisher's images as data URLs; an empty one is left out of the page. */
export interface ImagesTitre {
  logo: string;
  signature: string;
  cachet: string;
}

/** A title ready to render: its data with the learner, and the images. */
export interface TitreAImprimer {
  donnees: DonneesTitre & { apprenant: string };
  images: ImagesTitre;
}

/** "KESTOR Plumora (v1.0.1)". */
export function nomApplication(): string {
  return `${IDENTITE.nom} (v${IDENTITE.version})`;
}

export function nomFichierTitre(donnees: Pick<DonneesTitre, 'typeTitre' | 'reference'>): string {
  return donnees.typeTitre === 'diplome'
    ? `Diplome-${MARQUE_EDITEUR}-${donnees.reference}.pdf`
    : `Certificat-${MARQUE_EDITEUR}-${donnees.reference}.pdf`;
}

export function intituleTitre(typeTitre: TypeTitre): string {
  return typeTitre === 'diplome' ? 'DIPLÔME OFFICIEL KESTOR DE FIN DE FORMATION' : 'CERTIFICAT OFFICIEL DE RÉUSSITE DE MODULE';
}

/** The dialog's statement (shorter than the PDF's). */
export function declarationEcran(d: DonneesTitre, apprenant: string): string {
  return d.typeTitre === 'diplome'
    ? `${MARQUE_EDITEUR} certifie que ${apprenant} a réussi l'intégralité des 5 modules de formation à l'utilisation de ${IDENTITE.nom}.`
    : `${MARQUE_EDITEUR} certifie que ${apprenant} a réussi le module « ${d.moduleNom ?? ''} » de ${IDENTITE.nom} avec la note vérifiée de ${String(d.note ?? 0)}/20.`;
}

/** The PDF's statement. */
export function declarationPdf(d: DonneesTitre & { apprenant: string }): string {
  return d.typeTitre === 'diplome'
    ? `${MARQUE_EDITEUR} certifie que ${d.apprenant} a complété et réussi avec succès l'ensemble des 5 modules de la formation officielle à l'utilisation de l'application métier ${IDENTITE.nom} (v${IDENTITE.version}).`
    : `${MARQUE_EDITEUR} certifie que ${d.apprenant} a réussi avec succès le module « ${d.moduleNom ?? ''} » de la formation officielle à l'utilisation de ${IDENTITE.nom}, avec la note vérifiée de ${String(d.note ?? 0)}/20 (seuil requis : 14/20).`;
}

export function faitA(dateDelivrance: string): string {
  return `Fait à ${VILLE_DELIVRANCE}, le ${dateDelivrance}`;
}

const LARGEUR_UTILE_PT = 523;
const FIN_BANDE_BLEUE_PT = 390;
const LARGEUR_SIGNATURE_PT = 270;
const GRIS_TEXTE = '#475569';
const GRIS_FONCE = '#334155';
const GRIS_DOUX = '#5A6070';

function image(nom: string, present: boolean, fit: [number, number]): Noeud {
  return present ? { image: nom, fit, alignment: 'center' } : { text: '' };
}

function enTete(d: DonneesTitre, images: ImagesTitre): Noeud {
  return {
    columns: [
      {
        width: '*',
        stack: [
          { text: MARQUE_EDITEUR, fontSize: 16, bold: true, color: BLEU },
          { text: texteDocument(SLOGAN_EDITEUR), fontSize: 8.5, italics: true, color: GRIS_TEXTE },
          { text: `WhatsApp officiel : ${TELEPHONE_SUPPORT_AFFICHE}`, fontSize: 8.5, color: GRIS_FONCE, margin: [0, 3, 0, 0] },
        ],
      },
      { width: 130, ...image(IMAGE_LOGO, images.logo !== '', [120, 60]) },
      {
        width: '*',
        alignment: 'right',
        stack: [
          { text: texteDocument(`Réf. : ${d.reference}`), fontSize: 9, bold: true },
          { text: `Réussite : ${d.dateReussite}`, fontSize: 8.5, color: GRIS_FONCE },
          { text: `Délivré le : ${d.dateDelivrance}`, fontSize: 8.5, color: GRIS_FONCE },
        ],
      },
    ],
    columnGap: 10,
    margin: [0, 0, 0, 14],
  };
}

function tableauRecapitulatif(d: DonneesTitre): Noeud {
  const gauche = (text: string) => ({ text, bold: true, fillColor: '#F8FAFC' });
  const droite = (text: string) => ({ text: texteDocument(text) });
  const diplome = d.typeTitre === 'diplome';
  return {
    table: {
      headerRows: 0,
      dontBreakRows: true,
      widths: ['*', '*'],
      body: [
        [gauche('Application métier'), droite(nomApplication())],
        [
          gauche(diplome ? 'Parcours validé' : 'Module validé'),
          droite(diplome ? 'Intégralité des 5 modules métier' : `${d.moduleNom ?? ''} — Note ${String(d.note ?? 0)}/20`),
        ],
        [gauche('Date de réussite / Date de délivrance'), droite(`${d.dateReussite} / ${d.dateDelivrance}`)],
      ],
    },
    layout: {
      hLineWidth: () => 0.75,
      vLineWidth: () => 0.75,
      hLineColor: () => GRIS_REGLE,
      vLineColor: () => GRIS_REGLE,
      paddingLeft: () => 8,
      paddingRight: () => 8,
      paddingTop: () => 6,
      paddingBottom: () => 6,
    },
    margin: [24, 0, 24, 28],
  };
}

function blocSignature(d: DonneesTitre, images: ImagesTitre): Noeud {
  const rangee: NoeudColonnes['columns'] = [{ width: '*', text: '' }];
  if (images.signature !== '') rangee.push({ width: 'auto', image: IMAGE_SIGNATURE, fit: [118, 76], alignment: 'center' });
  if (images.cachet !== '') rangee.push({ width: 'auto', image: IMAGE_CACHET, fit: [94, 94], alignment: 'center' });
  rangee.push({ width: '*', text: '' });
  return {
    columns: [
      { width: '*', text: '' },
      {
        width: LARGEUR_SIGNATURE_PT,
        alignment: 'center',
        stack: [
          { text: faitA(d.dateDelivrance), fontSize: 9, color: GRIS_TEXTE, margin: [0, 0, 0, 4] },
          { text: `POUR ${MARQUE_EDITEUR}`, fontSize: 8.5, bold: true, color: BLEU },
          { text: texteDocument(TITRE_RESPONSABLE), fontSize: 12, bold: true, color: ENCRE, margin: [0, 2, 0, 8] },
          { columns: rangee, columnGap: 10, margin: [0, 0, 0, 8] },
          { canvas: [{ type: 'line', x1: 20, y1: 0, x2: 250, y2: 0, lineWidth: 1.2, lineColor: OR }], margin: [0, 0, 0, 6] },
          { text: texteDocument(NOM_RESPONSABLE), fontSize: 11.5, bold: true, color: BLEU },
        ],
      },
    ],
    unbreakable: true,
  };
}

/** The engine document of a title: one A4 portrait page. */
export function construireDocumentTitre({ donnees: d, images }: TitreAImprimer): DocumentMoteur {
  const dictionnaire: Record<string, string> = {};
  if (images.logo !== '') dictionnaire[IMAGE_LOGO] = images.logo;
  if (images.signature !== '') dictionnaire[IMAGE_SIGNATURE] = images.signature;
  if (images.cachet !== '') dictionnaire[IMAGE_CACHET] = images.cachet;
  const piedGauche = texteDocument(`${MARQUE_EDITEUR} — ${SLOGAN_EDITEUR} · ${TELEPHONE_SUPPORT_AFFICHE}`);
  const reference = texteDocument(d.reference);
  return {
    info: { title: intituleTitre(d.typeTitre) },
    pageSize: 'A4',
    pageOrientation: 'portrait',
    pageMargins: [36, 32, 36, 40],
    defaultStyle: { font: 'Roboto', fontSize: 10, color: ENCRE },
    images: dictionnaire,
    content: [
      {
        canvas: [
          { type: 'rect', x: 0, y: 0, w: FIN_BANDE_BLEUE_PT, h: 8, color: BLEU },
          { type: 'rect', x: FIN_BANDE_BLEUE_PT, y: 0, w: LARGEUR_UTILE_PT - FIN_BANDE_BLEUE_PT, h: 8, color: OR },
        ],
        margin: [0, 0, 0, 16],
      },
      enTete(d, images),
      {
        canvas: [
          { type: 'line', x1: 0, y1: 0, x2: LARGEUR_UTILE_PT, y2: 0, lineWidth: 1.8, lineColor: BLEU },
          { type: 'line', x1: 0, y1: 3, x2: LARGEUR_UTILE_PT, y2: 3, lineWidth: 0.9, lineColor: OR },
        ],
        margin: [0, 0, 0, 26],
      },
      { text: intituleTitre(d.typeTitre), fontSize: 17, bold: true, color: BLEU, alignment: 'center', margin: [0, 0, 0, 14] },
      { text: 'Décerné à', fontSize: 11, color: GRIS_DOUX, alignment: 'center', margin: [0, 0, 0, 6] },
      { text: texteDocument(d.apprenant), fontSize: 20, bold: true, color: ENCRE, alignment: 'center', margin: [0, 0, 0, 18] },
      { text: texteDocument(declarationPdf(d)), fontSize: 11.5, lineHeight: 1.5, alignment: 'center', margin: [24, 0, 24, 24] },
      tableauRecapitulatif(d),
      blocSignature(d, images),
    ],
    footer: (page, pages) => ({
      columns: [
        { width: '*', text: piedGauche },
        { width: 'auto', text: `Réf. ${reference} · Page ${String(page)} / ${String(pages)}`, alignment: 'right' },
      ],
      columnGap: 10,
      margin: [36, 8, 36, 14],
      fontSize: 7.5,
      color: GRIS_DOUX,
    }),
  };
}
