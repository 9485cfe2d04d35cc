/** The alignment toolbar shown above the list table while alignment mode is on. */
import { libelleCible, type CibleAlignement, type MembreStyle, type Portee } from './alignement';
import type { StyleResolu } from './orientation';

interface Proprietes {
  cible: CibleAlignement | null;
  portee: Portee;
  /** The target's resolved style, or left, middle and the table density without one. */
  marque: StyleResolu;
  onPortee: (portee: Portee) => void;
  onAppliquer: (membre: MembreStyle) => void;
  onReinitialiser: () => void;
}

const HORIZONTAL = [
  ['left', 'Gauche'],
  ['center', 'Centré'],
  ['right', 'Droite'],
] as const;
const VERTICAL = [
  ['top', 'Haut'],
  ['middle', 'Milieu'],
  ['bottom', 'Bas'],
] as const;
const MARGES = [
  ['compact', 'Compact'],
  ['normal', 'Normal'],
  ['confort', 'Confort'],
] as const;

function Bouton(p: { testId: string; libelle: string; actif: boolean; desactive?: boolean; onClick: () => void }) {
  return (
    <button
      type="button"
      class={`kestor-ws-bouton kestor-ws-petit${p.actif ? ' actif' : ''}`}
      data-testid={p.testId}
      aria-pressed={p.actif}
      disabled={p.desactive}
      onClick={p.onClick}
    >
      {p.libelle}
    </button>
  );
}

export function BarreAlignement(p: Proprietes) {
  const sansCible = p.cible === null;
  return (
    <div class="kestor-doc-barre-alignement" role="toolbar" aria-label="Alignement et espacement des cellules du tableau" data-testid="barre-alignement-cellules">
      <span class="kestor-doc-align-cible" data-testid="align-cible-label">
        {libelleCible(p.cible)}
      </span>
      <div class="kestor-doc-align-groupe" role="group" aria-label="Portée">
        <span class="kestor-doc-align-titre">Portée</span>
        <Bouton testId="align-portee-cellule" libelle="Cellule" actif={p.portee === 'cellule'} onClick={() => { p.onPortee('cellule'); }} />
        <Bouton testId="align-portee-colonne" libelle="Colonne" actif={p.portee === 'colonne'} onClick={() => { p.onPortee('colonne'); }} />
      </div>
      <div class="kestor-doc-align-groupe" role="group" aria-label="Horizontal">
        <span class="kestor-doc-align-titre">Horizontal</span>
        {HORIZONTAL.map(([h, libelle]) => (
          <Bouton key={h} testId={`align-h-${h}`} libelle={libelle} actif={p.marque.h === h} desactive={sansCible} onClick={() => { p.onAppliquer({ h }); }} />
        ))}
      </div>
      <div class="kestor-doc-align-groupe" role="group" aria-label="Vertical">
        <span class="kestor-doc-align-titre">Vertical</span>
        {VERTICAL.map(([v, libelle]) => (
          <Bouton key={v} testId={`align-v-${v}`} libelle={libelle} actif={p.marque.v === v} desactive={sansCible} onClick={() => { p.onAppliquer({ v }); }} />
        ))}
      </div>
      <div class="kestor-doc-align-groupe" role="group" aria-label="Marges">
        <span class="kestor-doc-align-titre">Marges</span>
        {MARGES.map(([pad, libelle]) => (
          <Bouton key={pad} testId={`align-pad-${pad}`} libelle={libelle} actif={p.marque.pad === pad} onClick={() => { p.onAppliquer({ pad }); }} />
        ))}
      </div>
      <Bouton testId="align-reset" libelle="Réinitialiser" actif={false} onClick={p.onReinitialiser} />
    </div>
  );
}
