/** The document controls that the module screen places in its list tools, selection bar, record view and row menu. */
import '../../assets/documents.css';
import type { Orientation } from './orientation';
import { SelecteurOrientation } from './SelecteurOrientation';

function Icone({ nom }: { nom: string }) {
  return <img class="kestor-icone" src={`./icones/${nom}.svg`} alt="" aria-hidden="true" width={18} height={18} />;
}

interface ProprietesListe {
  moduleId: string;
  orientation: Orientation;
  /** The visible list is empty: nothing to preview. */
  vide: boolean;
  onOrientation: (o: Orientation) => void;
  onApercu: () => void;
  onFicheVierge: () => void;
  modeAlignement: boolean;
  /** Cell and column styles, plus one for a density other than normal. */
  personnalisations: number;
  onAlignement: () => void;
}

/** List tools: orientation of list statements, alignment mode, preview of the visible list, blank form. */
export function OutilsDocumentsListe(p: ProprietesListe) {
  return (
    <div class="kestor-doc-controles">
      <SelecteurOrientation orientation={p.orientation} type="liste" onChange={p.onOrientation} compact prefixe="orientation-liste" />
      <button
        type="button"
        class="kestor-ws-bouton"
        data-testid={`alignement-cellules-${p.moduleId}`}
        aria-pressed={p.modeAlignement}
        title="Ajuster l'alignement horizontal, vertical et les marges de chaque cellule du tableau"
        onClick={p.onAlignement}
      >
        Alignement{p.personnalisations > 0 ? ` (${p.personnalisations})` : ''}
      </button>
      <button type="button" class="kestor-ws-bouton" data-testid={`apercu-${p.moduleId}`} disabled={p.vide} onClick={p.onApercu}>
        <Icone nom="apercu" /> Aperçu
      </button>
      <button type="button" class="kestor-ws-bouton" data-testid={`fiche-vierge-${p.moduleId}`} onClick={p.onFicheVierge}>
        <Icone nom="document" /> Fiche vierge
      </button>
    </div>
  );
}

export function BoutonExportSelection({ moduleId, onExporter }: { moduleId: string; onExporter: () => void }) {
  return (
    <button type="button" class="kestor-ws-bouton" data-testid={`export-pdf-selection-${moduleId}`} onClick={onExporter}>
      <Icone nom="exporter" /> Exporter PDF sélection
    </button>
  );
}

interface ProprietesFiche {
  moduleId: string;
  orientation: Orientation;
  telephone: boolean;
  onOrientation: (o: Orientation) => void;
  onApercu: () => void;
  onImprimer: () => void;
  onPdf: () => void;
}

/** Record view: orientation of sheets, preview, print and PDF (the phone opens the preview for its PDF). */
export function ControlesFiche(p: ProprietesFiche) {
  return (
    <>
      <SelecteurOrientation orientation={p.orientation} type="fiche" onChange={p.onOrientation} compact prefixe="orientation-fiche" />
      <button type="button" class="kestor-ws-bouton" data-testid={`apercu-fiche-${p.moduleId}`} onClick={p.onApercu}>
        <Icone nom="apercu" /> Aperçu
      </button>
      <button type="button" class="kestor-ws-bouton" data-testid={`imprimer-${p.moduleId}`} onClick={p.onImprimer}>
        <Icone nom="imprimer" /> Imprimer
      </button>
      <button type="button" class="kestor-ws-bouton" data-testid={`pdf-${p.moduleId}`} onClick={p.telephone ? p.onApercu : p.onPdf}>
        <Icone nom="exporter" /> {p.telephone ? 'PDF interne' : 'Exporter PDF'}
      </button>
    </>
  );
}

/** Phone row menu: the record's sheet in the preview, or printed. */
export function ItemsDocumentsLigne({ moduleId, onApercu, onImprimer }: { moduleId: string; onApercu: () => void; onImprimer: () => void }) {
  return (
    <>
      <button type="button" class="kestor-ws-feuille-item" data-testid={`action-pdf-ligne-${moduleId}`} onClick={onApercu}>
        Consulter / PDF A4 interne
      </button>
      <button type="button" class="kestor-ws-feuille-item" data-testid={`action-imprimer-ligne-${moduleId}`} onClick={onImprimer}>
        Imprimer A4
      </button>
    </>
  );
}
