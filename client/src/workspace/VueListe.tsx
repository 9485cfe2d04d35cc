/** The list view: indicator tiles, search and filter, selection bar, then the table or an empty state. */
import type { ComponentChildren } from 'preact';
import { champStatut, type DefinitionModule, type EnregistrementModule } from '../records/catalogue';
import { useLargeurBureau } from './affichage';
import type { ValeurIndicateur } from './colonnes';
import { Icone } from './elements';
import { FILTRE_TOUS } from './listeVisible';
import { CadreTable } from './partiesTable';
import { TableBureau, type ProprietesTable } from './TableBureau';
import { TableTablette } from './TableTablette';
import { TableTelephone } from './TableTelephone';

interface Proprietes extends ProprietesTable {
  chargement: boolean;
  total: number;
  indicateurs: readonly ValeurIndicateur[];
  recherche: string;
  filtre: string;
  telephone: boolean;
  peutSupprimer: boolean;
  onRecherche: (texte: string) => void;
  onFiltre: (statut: string) => void;
  onAjouter: () => void;
  onEffacerFiltres: () => void;
  onSupprimerSelection: () => void;
  onActions: (e: EnregistrementModule) => void;
  /** The selection's document actions. */
  actionsSelection?: ComponentChildren;
  /** The alignment toolbar, shown above the table while alignment mode is on. */
  barreAlignement?: ComponentChildren;
}

function BarreListe(p: Proprietes & { module: DefinitionModule }) {
  const statut = champStatut(p.module);
  const options = statut?.options ?? [];
  return (
    <div class="kestor-ws-barre-liste">
      <div class="kestor-ws-recherche">
        <Icone nom="recherche" taille={16} />
        <input
          type="search"
          placeholder="Rechercher…"
          aria-label={`Rechercher dans ${p.module.nom}`}
          data-testid={`recherche-${p.module.id}`}
          value={p.recherche}
          onInput={(e) => {
            p.onRecherche(e.currentTarget.value);
          }}
        />
      </div>
      {options.length > 0 && (
        <select
          aria-label="Filtrer par statut"
          data-testid={`filtre-${p.module.id}`}
          value={p.filtre}
          onChange={(e) => {
            p.onFiltre(e.currentTarget.value);
          }}
        >
          <option value={FILTRE_TOUS}>Tous</option>
          {options.map((o) => (
            <option key={o} value={o}>
              {o}
            </option>
          ))}
        </select>
      )}
      {p.peutEcrire && (
        <button
          type="button"
          class="kestor-ws-bouton kestor-ws-primaire kestor-ws-ajouter"
          data-testid={`ajouter-${p.module.id}`}
          aria-label={`Ajouter ${p.module.objetCentral}`}
          title={`Ajouter ${p.module.objetCentral}`}
          onClick={p.onAjouter}
        >
          +
        </button>
      )}
    </div>
  );
}

/** The phone's compact table, the tablet's, or the desktop's full one (always in alignment mode: it holds the cells to style). */
function Table(p: Proprietes) {
  const bureau = useLargeurBureau();
  if (p.alignement?.mode === true) return <TableBureau {...p} />;
  if (p.telephone) return <TableTelephone {...p} />;
  return bureau ? <TableBureau {...p} /> : <TableTablette {...p} />;
}

function Corps(p: Proprietes) {
  if (p.chargement) return <p class="kestor-ws-vide">Chargement des données locales...</p>;
  if (p.visibles.length === 0) {
    if (p.total === 0) {
      return (
        <div class="kestor-ws-vide" data-testid={`vide-${p.module.id}`}>
          <p>Aucun élément enregistré dans {p.module.nom}.</p>
          {p.peutEcrire && (
            <button type="button" class="kestor-ws-bouton kestor-ws-primaire" data-testid="btn-creer-premier" onClick={p.onAjouter}>
              Créer le premier élément
            </button>
          )}
        </div>
      );
    }
    return (
      <div class="kestor-ws-vide" data-testid={`vide-${p.module.id}`}>
        <p>Aucun résultat ne correspond à votre recherche ou à vos filtres.</p>
        <button type="button" class="kestor-ws-bouton" data-testid="btn-effacer-filtres" onClick={p.onEffacerFiltres}>
          Effacer les filtres
        </button>
      </div>
    );
  }
  return (
    <>
      {p.alignement?.mode === true && p.barreAlignement}
      <CadreTable>
        <Table {...p} />
      </CadreTable>
    </>
  );
}

export function VueListe(p: Proprietes) {
  return (
    <>
      <div class="kestor-ws-indicateurs">
        {p.indicateurs.map((i, n) => (
          <div key={i.libelle} class="kestor-ws-tuile" data-testid={`indicateur-${p.module.id}-${n}`}>
            <span class="kestor-ws-tuile-libelle">{i.libelle}</span>
            <strong class="kestor-ws-tuile-valeur">{i.valeur}</strong>
          </div>
        ))}
      </div>
      <BarreListe {...p} />
      {p.selection.size > 0 && (
        <div class="kestor-ws-barre-selection" data-testid={`barre-selection-${p.module.id}`}>
          <span>{p.selection.size} sélectionné(s)</span>
          {p.peutSupprimer && (
            <button type="button" class="kestor-ws-bouton kestor-ws-danger" data-testid="btn-supprimer-selection" onClick={p.onSupprimerSelection}>
              <Icone nom="corbeille" /> Supprimer ({p.selection.size})
            </button>
          )}
          {p.actionsSelection}
        </div>
      )}
      <Corps {...p} />
    </>
  );
}
