/**
 * The pieces both lists draw the same way: the select-all check box, the
 * sort header button, and the windowed body whose rows start with their
 * check box, between spacer rows that stand for the rows left out.
 */
import type { ComponentChildren } from 'preact';
import { useRef } from 'preact/hooks';
import type { EnregistrementModule } from '../records/catalogue';
import { libelleLigne } from '../records/presentation';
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
}

export function EnTeteTri(p: ProprietesTri) {
  const trie = p.colonne === p.cle;
  return (
    <th
      class={`kestor-ws-a-${p.alignement}`}
      title={p.titreEnTete}
      aria-sort={trie ? (p.sens === 'asc' ? 'ascending' : 'descending') : 'none'}
    >
      <button
        type="button"
        class="kestor-ws-tri"
        data-testid={`trier-${p.cle}`}
        title={p.titreBouton}
        onClick={() => {
          p.onTrier(p.cle);
        }}
      >
        <span class="kestor-ws-tri-texte">{p.libelle}</span>
        {trie && <span class="kestor-ws-tri-sens">{p.sens === 'asc' ? p.marques[0] : p.marques[1]}</span>}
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
}

export function CorpsFenetre(p: ProprietesCorps) {
  const corps = useRef<HTMLTableSectionElement>(null);
  const { debut, fin } = useFenetre(p.visibles.length, p.hauteurLigne, corps);
  return (
    <tbody ref={corps}>
      <LignesOmises lignes={debut} hauteur={p.hauteurLigne} colonnes={p.colonnes} />
      {p.visibles.slice(debut, fin).map((e) => {
        const nom = libelleLigne(e);
        const cochee = p.selection.has(e.id);
        return (
          <tr key={e.id} data-id={e.id} class={cochee ? 'kestor-ws-choisie' : undefined}>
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
