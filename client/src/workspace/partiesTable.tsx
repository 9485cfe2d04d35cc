/**
 * The pieces the lists draw the same way: the select-all check box, the
 * sort header button, the windowed body whose rows start with their check
 * box, between spacer rows that stand for the rows left out, the totals row,
 * and the frame that scrolls a table too wide for the screen and says so.
 */
import type { ComponentChildren } from 'preact';
import { useLayoutEffect, useRef, useState } from 'preact/hooks';
import type { DefinitionChamp, EnregistrementModule } from '../records/catalogue';
import { libelleLigne } from '../records/presentation';
import { estTotalise, libelleTotaux, texteTotal } from './colonnes';
import { useFenetre } from './fenetrage';
import type { Sens } from './listeVisible';

export function CaseTout({
  visibles,
  selection,
  onToutCocher,
}: {
  visibles: readonly EnregistrementModule[];
  selection: ReadonlySet<string>;
  onToutCocher: () => void;
}) {
  const choisis = visibles.reduce((n, e) => (selection.has(e.id) ? n + 1 : n), 0);
  const tous = visibles.length > 0 && choisis === visibles.length;
  return (
    <input
      type="checkbox"
      aria-label="Tout sélectionner"
      data-testid="cocher-tout"
      checked={tous}
      indeterminate={choisis > 0 && !tous}
      onChange={onToutCocher}
    />
  );
}

function CaseLigne({ nom, cochee, onCocher }: { nom: string; cochee: boolean; onCocher: () => void }) {
  return (
    <td class="kestor-ws-case">
      <input type="checkbox" aria-label={`Sélectionner ${nom}`} checked={cochee} onChange={onCocher} />
    </td>
  );
}

interface ProprietesTri {
  cle: string;
  libelle: string;
  alignement: string;
  /** The sorted column and its direction. */
  colonne: string;
  sens: Sens;
  /** Marks after the label of the sorted column: [ascending, descending]. */
  marques: readonly [string, string];
  titreEnTete?: string;
  titreBouton?: string;
  onTrier: (cle: string) => void;
  /** Alignment of the table's cells: the heading's style, and what a click chooses in alignment mode. */
  alignementCellule?:
    | {
        classes: string;
        attributs: Record<string, string>;
        /** In alignment mode a click chooses the heading instead of sorting. */
        mode: boolean;
        onChoisir: (activer: boolean) => void;
      }
    | undefined;
}

export function EnTeteTri(p: ProprietesTri) {
  const trie = p.colonne === p.cle;
  const a = p.alignementCellule;
  return (
    <th
      class={`kestor-ws-a-${p.alignement}${a === undefined ? '' : ` ${a.classes}`}`}
      title={a?.mode === true ? 'Cliquer pour aligner cette colonne' : p.titreEnTete}
      aria-sort={trie ? (p.sens === 'asc' ? 'ascending' : 'descending') : 'none'}
      {...a?.attributs}
      onDblClick={
        a === undefined
          ? undefined
          : () => {
              a.onChoisir(true);
            }
      }
    >
      <button
        type="button"
        class="kestor-ws-tri"
        data-testid={`trier-${p.cle}`}
        title={p.titreBouton}
        onClick={() => {
          if (a?.mode === true) a.onChoisir(false);
          else p.onTrier(p.cle);
        }}
      >
        <span class="kestor-ws-tri-texte">{p.libelle}</span>
        {trie && (
          <>
            {/* A wrapping heading may put its mark on the next line, never split it. */}
            <wbr />
            <span class="kestor-ws-tri-sens">{p.sens === 'asc' ? p.marques[0] : p.marques[1]}</span>
          </>
        )}
      </button>
    </th>
  );
}

/** Stands for `lignes` rows of `hauteur` pixels; nothing when there are none. */
function LignesOmises({ lignes, hauteur, colonnes }: { lignes: number; hauteur: number; colonnes: number }) {
  if (lignes <= 0) return null;
  return (
    <tr class="kestor-ws-espace" aria-hidden="true">
      <td colSpan={colonnes} style={{ height: `${lignes * hauteur}px` }} />
    </tr>
  );
}

interface ProprietesCorps {
  visibles: readonly EnregistrementModule[];
  selection: ReadonlySet<string>;
  onCocher: (id: string) => void;
  /** Fixed row height in pixels, as in the stylesheet. */
  hauteurLigne: number;
  /** Columns of a row, check box included. */
  colonnes: number;
  /** The cells after the check box; `nom` is the row label. */
  cellules: (e: EnregistrementModule, nom: string) => ComponentChildren;
  /** When given, a click or tap anywhere on a row but its check box and buttons opens the record. */
  onOuvrirLigne?: ((e: EnregistrementModule) => void) | undefined;
}

/** Controls of a row keep their own click. */
const CONTROLES_LIGNE = 'button, input, select, a, label, .kestor-ws-case';

export function CorpsFenetre(p: ProprietesCorps) {
  const corps = useRef<HTMLTableSectionElement>(null);
  const { debut, fin } = useFenetre(p.visibles.length, p.hauteurLigne, corps);
  const ouvrir = p.onOuvrirLigne;
  return (
    <tbody ref={corps}>
      <LignesOmises lignes={debut} hauteur={p.hauteurLigne} colonnes={p.colonnes} />
      {p.visibles.slice(debut, fin).map((e) => {
        const nom = libelleLigne(e);
        const cochee = p.selection.has(e.id);
        return (
          <tr
            key={e.id}
            data-id={e.id}
            class={`${cochee ? 'kestor-ws-choisie ' : ''}${ouvrir !== undefined ? 'kestor-ws-ligne-ouvrable' : ''}`.trim() || undefined}
            onClick={
              ouvrir === undefined
                ? undefined
                : (ev) => {
                    if (ev.target instanceof Element && ev.target.closest(CONTROLES_LIGNE) !== null) return;
                    ouvrir(e);
                  }
            }
          >
            <CaseLigne
              nom={nom}
              cochee={cochee}
              onCocher={() => {
                p.onCocher(e.id);
              }}
            />
            {p.cellules(e, nom)}
          </tr>
        );
      })}
      <LignesOmises lignes={p.visibles.length - fin} hauteur={p.hauteurLigne} colonnes={p.colonnes} />
    </tbody>
  );
}

/** A column of a tablet or phone list, as its heading and its width show it. */
export interface ColonneTete {
  cle: string;
  libelle: string;
  /** The field's full label, as the sort button's tooltip. */
  titre: string;
  alignement: string;
  largeur: string | undefined;
}

/**
 * Widths and headings of the tablet and phone lists: narrow check-box and
 * actions columns around the record's columns; the actions heading is for
 * screen readers only, the "⋮" buttons say the rest.
 */
export function TeteCompacte({
  colonnes,
  table: p,
}: {
  colonnes: readonly ColonneTete[];
  /** The list's own properties: rows, selection and sort. */
  table: {
    visibles: readonly EnregistrementModule[];
    selection: ReadonlySet<string>;
    colonne: string;
    sens: Sens;
    onTrier: (cle: string) => void;
    onToutCocher: () => void;
  };
}) {
  return (
    <>
      <colgroup>
        <col style={{ width: '32px' }} />
        {colonnes.map((c) => (
          <col key={c.cle} style={{ width: c.largeur }} />
        ))}
        <col style={{ width: '40px' }} />
      </colgroup>
      <thead>
        <tr>
          <th class="kestor-ws-case">
            <CaseTout visibles={p.visibles} selection={p.selection} onToutCocher={p.onToutCocher} />
          </th>
          {colonnes.map((c) => (
            <EnTeteTri
              key={c.cle}
              cle={c.cle}
              libelle={c.libelle}
              alignement={c.alignement}
              colonne={p.colonne}
              sens={p.sens}
              marques={[' ▲', ' ▼']}
              titreBouton={c.titre}
              onTrier={p.onTrier}
            />
          ))}
          <th>
            <span class="kestor-ws-masque">Actions</span>
          </th>
        </tr>
      </thead>
    </>
  );
}

/** The "⋮" cell of a tablet or phone row, which opens the row's action sheet. */
export function CelluleActionsLigne({
  moduleId,
  nom,
  classe,
  onActions,
}: {
  moduleId: string;
  nom: string;
  classe: string;
  onActions: () => void;
}) {
  return (
    <td class={classe}>
      <button
        type="button"
        class="kestor-ws-bouton-ligne"
        data-testid={`btn-actions-ligne-${moduleId}`}
        aria-label={`Actions pour ${nom}`}
        aria-haspopup="dialog"
        onClick={onActions}
      >
        ⋮
      </button>
    </td>
  );
}

/**
 * Totals under a desktop or tablet list: the count of the visible records
 * (saying whether examples are among them), then the sum of each amount and
 * quantity column. The label takes the check-box column and the columns
 * before the first sum; the actions column stays empty.
 */
export function LigneTotaux({
  moduleId,
  colonnes,
  visibles,
  devise,
}: {
  moduleId: string;
  colonnes: readonly DefinitionChamp[];
  visibles: readonly EnregistrementModule[];
  devise: string;
}) {
  const premiere = colonnes.findIndex(estTotalise);
  const avant = premiere < 0 ? colonnes.length : Math.max(1, premiere);
  return (
    <tfoot>
      <tr data-testid={`ligne-totaux-${moduleId}`} class="kestor-ws-totaux">
        <td colSpan={1 + avant} class="kestor-ws-totaux-libelle">
          {libelleTotaux(visibles)}
        </td>
        {colonnes.slice(avant).map((c) => (
          <td key={c.cle} class="kestor-ws-a-right" data-cle={c.cle}>
            {/* A large sum wraps rather than being cut. */}
            <span class="kestor-ws-deux-lignes">{texteTotal(c, visibles, devise)}</span>
          </td>
        ))}
        <td />
      </tr>
    </tfoot>
  );
}

/** Which sides of a scrolling frame hide part of its table. */
interface Bords {
  gauche: boolean;
  droite: boolean;
}

/**
 * The frame of a list. When the table is wider than the screen it scrolls
 * sideways; a shade on each side that hides columns and a line under the
 * table say so, since a touch screen shows no scroll bar.
 */
export function CadreTable({ children }: { children: ComponentChildren }) {
  const cadre = useRef<HTMLDivElement>(null);
  const [bords, setBords] = useState<Bords>({ gauche: false, droite: false });

  useLayoutEffect(() => {
    const e = cadre.current;
    if (e === null) return undefined;
    const mesurer = () => {
      // One pixel of slack: zoomed pages round widths.
      const gauche = e.scrollLeft > 1;
      const droite = e.scrollLeft + e.clientWidth < e.scrollWidth - 1;
      setBords((b) => (b.gauche === gauche && b.droite === droite ? b : { gauche, droite }));
    };
    mesurer();
    e.addEventListener('scroll', mesurer, { passive: true });
    window.addEventListener('resize', mesurer);
    // The table's width also changes without a window resize (columns, side bar folded).
    const observateur = typeof ResizeObserver === 'undefined' ? null : new ResizeObserver(mesurer);
    observateur?.observe(e);
    if (e.firstElementChild !== null) observateur?.observe(e.firstElementChild);
    return () => {
      e.removeEventListener('scroll', mesurer);
      window.removeEventListener('resize', mesurer);
      observateur?.disconnect();
    };
  }, []);

  const deborde = bords.gauche || bords.droite;
  return (
    <>
      <div
        class={`kestor-ws-table-zone${bords.gauche ? ' kestor-ws-suite-gauche' : ''}${bords.droite ? ' kestor-ws-suite-droite' : ''}`}
      >
        {/* Focusable only while it scrolls, so that the arrow keys can move it. */}
        <div
          ref={cadre}
          class="kestor-ws-table-cadre"
          tabIndex={deborde ? 0 : undefined}
          role={deborde ? 'region' : undefined}
          aria-label={deborde ? 'Tableau défilant horizontalement' : undefined}
        >
          {children}
        </div>
      </div>
      {deborde && (
        <p class="kestor-ws-indice-defilement kestor-no-print" data-testid="indice-defilement-table">
          {bords.droite ? 'D’autres colonnes suivent à droite : faites glisser le tableau →' : '← D’autres colonnes sont à gauche'}
        </p>
      )}
    </>
  );
}
