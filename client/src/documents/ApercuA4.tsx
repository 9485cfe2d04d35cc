/**
 * The A4 preview: a large modal over the module screen that draws the
 * document page by page as an HTML sheet, with zoom, orientation, printing,
 * saving, sharing and opening in an external PDF application.
 */
import '../../assets/apercu.css';
import { useEffect, useLayoutEffect, useRef, useState } from 'preact/hooks';
import { Dialogue } from '../workspace/Dialogue';
import { lignesParPage, nombrePages, tailleCadre, zoomAjuste, zoomPas, ZOOM_MAX, ZOOM_MIN, type ModeZoom } from './apercu';
import type { ContenuDocument } from './contenu';
import { FeuilleApercu } from './FeuilleApercu';
import { libelleCourtOrientation, ORIENTATIONS, type Orientation } from './geometrie';

export interface ProprietesApercu {
  titre: string;
  contenu: ContenuDocument;
  orientation: Orientation;
  /** A record sheet (its label columns are set apart). */
  fiche: boolean;
  /** The module screen's current message, shown when the preview has no status of its own. */
  message: string;
  onFermer: () => void;
  onOrientation: (o: Orientation) => void;
  onImprimer: () => Promise<void>;
  onEnregistrer: (ouvrirApres: boolean) => Promise<void>;
  /** The preview holds one record: sharing sends its summary, not a PDF file. */
  partageParResume: boolean;
  /** Shares the document; resolves to the status to show ("" for none). */
  onPartager: () => Promise<string>;
}

function Icone({ nom }: { nom: string }) {
  return <img class="kestor-icone" src={`./icones/${nom}.svg`} alt="" aria-hidden="true" width={18} height={18} />;
}

export function ApercuA4(p: ProprietesApercu) {
  const { orientation, contenu } = p;
  const [page, setPage] = useState(0);
  const [zoom, setZoom] = useState(1);
  const [mode, setMode] = useState<ModeZoom>('width');
  const [pleinEcran, setPleinEcran] = useState(false);
  const [statut, setStatut] = useState('');
  const [hauteurFeuille, setHauteurFeuille] = useState(0);
  const scene = useRef<HTMLDivElement>(null);
  const feuille = useRef<HTMLDivElement>(null);
  const pages = nombrePages(contenu.lignes.length, orientation);
  const lignesPage = Math.min(lignesParPage(orientation), contenu.lignes.length - page * lignesParPage(orientation));

  // Back to the first page and the width fit whenever the orientation or the title changes.
  useLayoutEffect(() => {
    setPage(0);
    setMode('width');
  }, [orientation, p.titre]);
  // The list may shrink under the preview: never stay past the last page.
  if (page > pages - 1) setPage(pages - 1);

  const ajuster = useRef<() => void>(() => undefined);
  ajuster.current = () => {
    const s = scene.current;
    const f = feuille.current;
    if (s === null || f === null) return;
    // The sheet is scaled by a transform: its laid-out height is the unscaled one.
    const hauteur = f.offsetHeight;
    if (hauteur !== hauteurFeuille) setHauteurFeuille(hauteur);
    const cible = zoomAjuste(mode, zoom, { largeur: s.clientWidth, hauteur: s.clientHeight }, orientation, hauteur);
    if (cible !== null) setZoom(cible);
  };

  useEffect(() => {
    const image = requestAnimationFrame(() => {
      ajuster.current();
    });
    return () => {
      cancelAnimationFrame(image);
    };
  }, [mode, zoom, page, orientation, pleinEcran, lignesPage, contenu]);

  useEffect(() => {
    const surTaille = () => {
      ajuster.current();
    };
    const observateur = typeof ResizeObserver === 'undefined' ? null : new ResizeObserver(surTaille);
    if (scene.current !== null) observateur?.observe(scene.current);
    window.addEventListener('resize', surTaille);
    return () => {
      observateur?.disconnect();
      window.removeEventListener('resize', surTaille);
    };
  }, []);

  const agir = async (enCours: string, action: () => Promise<void>) => {
    setStatut(enCours);
    try {
      await action();
    } finally {
      setStatut('');
    }
  };
  const court = libelleCourtOrientation(orientation);
  const cadre = tailleCadre(orientation, hauteurFeuille, zoom);
  const ligneStatut = statut !== '' ? statut : p.message;

  return (
    <Dialogue libelle={`Visualiseur PDF A4 : ${p.titre}`} testId="visualiseur-a4-interne" onFermer={p.onFermer}>
      <div class={`kestor-apercu${pleinEcran ? ' plein-ecran' : ''}`}>
        <div class="kestor-apercu-barre" data-testid="barre-doc-superieure">
          <button type="button" class="kestor-ws-bouton kestor-ws-petit" data-testid="doc-btn-retour" aria-label="Retour à l'écran précédent" onClick={p.onFermer}>
            <Icone nom="chevron-gauche" /> Retour
          </button>
          <span class="kestor-apercu-titre-barre" title={p.titre}>
            {p.titre}
          </span>
          <button type="button" class="kestor-ws-bouton kestor-ws-petit" data-testid="fermer-apercu" aria-label="Fermer le visualiseur documentaire" onClick={p.onFermer}>
            <Icone nom="fermer" /> Fermer
          </button>
        </div>
        <div class="kestor-apercu-barre kestor-apercu-outils" data-testid="barre-doc-zoom">
          <div role="radiogroup" aria-label="Orientation A4" class="kestor-apercu-groupe">
            {ORIENTATIONS.map((o) => (
              <button
                key={o}
                type="button"
                role="radio"
                aria-checked={o === orientation}
                class={`kestor-ws-bouton kestor-ws-petit${o === orientation ? ' primaire' : ''}`}
                data-testid={`orientation-apercu-${o}`}
                onClick={() => {
                  p.onOrientation(o);
                }}
              >
                {libelleCourtOrientation(o)}
              </button>
            ))}
          </div>
          <div class="kestor-apercu-groupe">
            <button
              type="button"
              class="kestor-ws-bouton kestor-ws-petit"
              data-testid="doc-zoom-moins"
              aria-label="Zoom arrière"
              disabled={zoom <= ZOOM_MIN}
              onClick={() => {
                setMode('manual');
                setZoom(zoomPas(zoom, -1));
              }}
            >
              −
            </button>
            <span class="kestor-apercu-zoom" data-testid="doc-zoom-pct">
              {Math.round(zoom * 100)} %
            </span>
            <button
              type="button"
              class="kestor-ws-bouton kestor-ws-petit"
              data-testid="doc-zoom-plus"
              aria-label="Zoom avant"
              disabled={zoom >= ZOOM_MAX}
              onClick={() => {
                setMode('manual');
                setZoom(zoomPas(zoom, 1));
              }}
            >
              +
            </button>
            <button
              type="button"
              class={`kestor-ws-bouton kestor-ws-petit${mode === 'width' ? ' primaire' : ''}`}
              data-testid="doc-zoom-fit"
              title="Ajuster à la largeur"
              onClick={() => {
                setMode('width');
              }}
            >
              Largeur
            </button>
            <button
              type="button"
              class={`kestor-ws-bouton kestor-ws-petit${mode === 'page' ? ' primaire' : ''}`}
              data-testid="doc-zoom-page"
              title="Ajuster à la page entière"
              onClick={() => {
                setMode('page');
              }}
            >
              Page
            </button>
            <button
              type="button"
              class="kestor-ws-bouton kestor-ws-petit"
              data-testid="doc-plein-ecran"
              aria-pressed={pleinEcran}
              onClick={() => {
                setPleinEcran(!pleinEcran);
              }}
            >
              {pleinEcran ? 'Réduire' : 'Plein écran'}
            </button>
          </div>
          <div class="kestor-apercu-groupe">
            <button
              type="button"
              class="kestor-ws-bouton kestor-ws-petit"
              data-testid="doc-page-prec"
              disabled={page === 0}
              onClick={() => {
                setPage(Math.max(0, page - 1));
              }}
            >
              Préc.
            </button>
            <span data-testid="doc-page-ind">
              Page {page + 1} / {pages}
            </span>
            <button
              type="button"
              class="kestor-ws-bouton kestor-ws-petit"
              data-testid="doc-page-suiv"
              disabled={page >= pages - 1}
              onClick={() => {
                setPage(Math.min(pages - 1, page + 1));
              }}
            >
              Suiv.
            </button>
          </div>
        </div>
        <div ref={scene} class="kestor-apercu-scene">
          <div class="kestor-apercu-cadre" style={{ width: `${String(cadre.largeur)}px`, height: `${String(cadre.hauteur)}px` }}>
            <FeuilleApercu contenu={contenu} orientation={orientation} page={page} pages={pages} fiche={p.fiche} zoom={zoom} feuille={feuille} />
          </div>
        </div>
        <div class="kestor-apercu-barre kestor-apercu-bas" data-testid="barre-doc-inferieure">
          <span class="kestor-apercu-statut" role="status" aria-live="polite">
            {ligneStatut}
          </span>
          <button
            type="button"
            class="kestor-ws-bouton"
            data-testid="apercu-imprimer"
            onClick={() => void agir(`Ouverture de la boîte d'impression A4 ${court}…`, p.onImprimer)}
          >
            <Icone nom="imprimer" /> Imprimer
          </button>
          <button
            type="button"
            class="kestor-ws-bouton kestor-ws-primaire"
            data-testid="apercu-telecharger-pdf"
            onClick={() => void agir(`Enregistrement du PDF A4 ${court}…`, () => p.onEnregistrer(false))}
          >
            <Icone nom="exporter" /> Enregistrer PDF
          </button>
          <button
            type="button"
            class="kestor-ws-bouton"
            data-testid="apercu-partager"
            onClick={() => {
              void (async () => {
                if (!p.partageParResume) setStatut('Préparation du partage PDF…');
                setStatut(await p.onPartager());
              })();
            }}
          >
            <Icone nom="partage" /> Partager
          </button>
          <button
            type="button"
            class="kestor-ws-bouton"
            data-testid="apercu-ouvrir-externe"
            title="Ouvrir dans une application PDF externe (facultatif)"
            onClick={() => void p.onEnregistrer(true)}
          >
            <Icone nom="document" /> Externe
          </button>
        </div>
      </div>
    </Dialogue>
  );
}
