/** One page of a document drawn as an A4 sheet in screen pixels, in the style of the PDF. */
import type { Ref } from 'preact';
import {
  fonctionSignataire,
  imagesSignature,
  logoAffiche,
  titreMajuscules,
  villeSignature,
  type ContenuDocument,
} from './contenu';
import { densiteOuNormale, libelleOrientation, libellePageOrientation, PADDINGS_DENSITE, type Orientation, type StyleCellule } from './geometrie';
import { pageApercu, taillePagePx } from './apercu';

interface Proprietes {
  contenu: ContenuDocument;
  orientation: Orientation;
  page: number;
  pages: number;
  /** A record sheet: its label columns are set apart. */
  fiche: boolean;
  zoom: number;
  feuille: Ref<HTMLDivElement>;
}

function styleCellule(style: StyleCellule | undefined, alignement: string, densite: string) {
  return {
    textAlign: style?.h ?? alignement,
    verticalAlign: style?.v ?? 'middle',
    padding: PADDINGS_DENSITE[densiteOuNormale(style?.pad ?? densite)].css,
  };
}

function BlocSignature({ contenu }: { contenu: ContenuDocument }) {
  const s = contenu.structure;
  const { signature, cachet } = imagesSignature(s);
  const nom = s.signataireNom.trim() === '' ? '' : [s.signataireTitre.trim(), s.signataireNom.trim()].filter((t) => t !== '').join(' ');
  return (
    <div class="kestor-apercu-signature">
      <div class="kestor-apercu-fait">
        Fait à {villeSignature(s)}, le {contenu.dateDocument}
      </div>
      <div class="kestor-apercu-fonction">{fonctionSignataire(s)}</div>
      {signature !== undefined || cachet !== undefined ? (
        <>
          <div class="kestor-apercu-images">
            {signature !== undefined && <img class="kestor-apercu-sig" src={signature} alt="Signature" />}
            {cachet !== undefined && <img class="kestor-apercu-cachet" src={cachet} alt="Cachet" />}
          </div>
          <div class="kestor-apercu-importee">Signature importée</div>
        </>
      ) : (
        <div class="kestor-apercu-emplacement">Signature et cachet</div>
      )}
      {nom !== '' && <div class="kestor-apercu-signataire">{nom}</div>}
    </div>
  );
}

export function FeuilleApercu({ contenu, orientation, page, pages, fiche, zoom, feuille }: Proprietes) {
  const s = contenu.structure;
  const taille = taillePagePx(orientation);
  const { debut, lignes, styles, derniere } = pageApercu(contenu, orientation, page);
  const densite = densiteOuNormale(contenu.densiteTableau);
  const colonne = (i: number) => contenu.alignements?.[i] ?? 'left';
  const logo = logoAffiche(s);
  const droite = [
    s.mentionsDroite,
    ...((contenu.reference ?? '') === '' ? [] : [`Réf. : ${contenu.reference ?? ''}`]),
    `Date : ${contenu.dateDocument}`,
    `Format : ${libellePageOrientation(orientation)}`,
  ].join('\n');
  const estLibelle = (i: number) => fiche && (i === 0 || (orientation === 'landscape' && i === 2));
  const totaux = contenu.ligneTotaux ?? [];
  return (
    <div
      ref={feuille}
      class={`kestor-apercu-feuille ${orientation}`}
      data-testid="apercu-feuille-a4"
      data-orientation={orientation}
      style={{ width: `${String(taille.largeur)}px`, minHeight: `${String(taille.hauteur)}px`, transform: `scale(${String(zoom)})` }}
    >
      <div class="kestor-apercu-bande" />
      <div class="kestor-apercu-entete">
        <div class="kestor-apercu-organisme">
          <div class="kestor-apercu-nom">{s.nomOrganisme}</div>
          {s.niveaux.map((n, i) => (
            <div key={i} class="kestor-apercu-niveau">
              {n}
            </div>
          ))}
        </div>
        <div class="kestor-apercu-logo">{logo !== undefined && <img src={logo} alt="Logo entreprise" />}</div>
        <div class="kestor-apercu-droite">{droite}</div>
      </div>
      <h2 class="kestor-apercu-titre">{titreMajuscules(contenu.titre)}</h2>
      <p class="kestor-apercu-sous-titre">
        Format {libelleOrientation(orientation)} ({orientation === 'landscape' ? '297 × 210 mm' : '210 × 297 mm'})
        {contenu.entetes.length > 0 ? ` · ${String(contenu.entetes.length)} colonnes` : ''}
      </p>
      <table class="kestor-apercu-table">
        <thead>
          <tr>
            {contenu.entetes.map((t, i) => (
              <th key={i} style={styleCellule(contenu.alignementsEntetes?.[i], colonne(i), densite)}>
                {t}
              </th>
            ))}
          </tr>
        </thead>
        <tbody>
          {lignes.map((ligne, r) => (
            <tr key={debut + r} class={(debut + r) % 2 === 1 ? 'alterne' : undefined}>
              {contenu.entetes.map((_, i) => (
                <td key={i} class={estLibelle(i) ? 'libelle' : undefined} style={styleCellule(styles[r]?.[i], colonne(i), densite)}>
                  {ligne[i] ?? ''}
                </td>
              ))}
            </tr>
          ))}
          {derniere && totaux.length > 0 && (
            <tr class="totaux">
              {contenu.entetes.map((_, i) => (
                <td
                  key={i}
                  style={{
                    textAlign: contenu.alignements?.[i] ?? (i === 0 ? 'left' : 'right'),
                    verticalAlign: 'middle',
                    padding: PADDINGS_DENSITE[densite].css,
                  }}
                >
                  {totaux[i] ?? ''}
                </td>
              ))}
            </tr>
          )}
        </tbody>
      </table>
      {derniere && <BlocSignature contenu={contenu} />}
      <div class="kestor-apercu-pied">
        <span>{s.nomOrganisme}</span>
        <strong>
          {libellePageOrientation(orientation)} · Page {page + 1} / {pages}
        </strong>
      </div>
    </div>
  );
}
