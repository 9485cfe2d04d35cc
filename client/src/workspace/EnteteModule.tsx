/** Top of the module screen: context bar of the sub-views, heading with counts, tools. */
import type { ComponentChildren } from 'preact';
import type { DefinitionModule } from '../records/catalogue';
import { Icone } from './elements';

export type VueModule = 'liste' | 'formulaire' | 'fiche';

interface ProprietesBarre {
  vue: Exclude<VueModule, 'liste'>;
  edition: boolean;
  module: DefinitionModule;
  onRetour: () => void;
}

export function BarreContexte({ vue, edition, module, onRetour }: ProprietesBarre) {
  const prefixe = vue === 'fiche' ? 'Fiche' : edition ? 'Modifier' : 'Nouveau';
  return (
    <div class="kestor-ws-contexte">
      <button type="button" class="kestor-ws-bouton kestor-ws-petit" data-testid="btn-retour-vue-module" onClick={onRetour}>
        <Icone nom="chevron-gauche" taille={16} /> Retour
      </button>
      <span class="kestor-ws-contexte-titre">
        {prefixe} · {module.objetCentral}
      </span>
      <button type="button" class="kestor-ws-bouton kestor-ws-petit" data-testid="btn-fermer-vue-module" onClick={onRetour}>
        {vue === 'fiche' ? 'Fermer' : 'Annuler'}
      </button>
    </div>
  );
}

interface ProprietesEntete {
  module: DefinitionModule;
  compte: string;
  vue: VueModule;
  telephone: boolean;
  outilsOuverts: boolean;
  onBasculerOutils: () => void;
  onRetourListe: () => void;
  /** The tools (CSV, import, documents). */
  children: ComponentChildren;
}

export function EnteteModule(p: ProprietesEntete) {
  return (
    <header class="kestor-ws-entete">
      <div class="kestor-ws-entete-titre">
        <h1>{p.module.nom}</h1>
        <p class="kestor-ws-compte" data-testid={`compte-${p.module.id}`}>
          {p.compte}
        </p>
      </div>
      {p.vue !== 'liste' ? (
        !p.telephone && (
          <button type="button" class="kestor-ws-bouton" data-testid="btn-retour-liste" onClick={p.onRetourListe}>
            Retour à la liste
          </button>
        )
      ) : p.telephone ? (
        <div class="kestor-ws-outils-tel">
          <button
            type="button"
            class="kestor-ws-bouton"
            data-testid="btn-outils-mobile"
            aria-expanded={p.outilsOuverts}
            onClick={p.onBasculerOutils}
          >
            Outils {p.outilsOuverts ? '▴' : '▾'}
          </button>
          {p.outilsOuverts && <div class="kestor-ws-tiroir">{p.children}</div>}
        </div>
      ) : (
        <div class="kestor-ws-outils">{p.children}</div>
      )}
    </header>
  );
}

interface ProprietesOutils {
  moduleId: string;
  peutEcrire: boolean;
  exportPossible: boolean;
  /** An import is running: the file picker waits for it. */
  importEnCours?: boolean;
  onExporter: () => void;
  onImporter: (input: HTMLInputElement) => void;
  /** The module's document tools. */
  documents?: ComponentChildren;
}

export function OutilsModule(p: ProprietesOutils) {
  return (
    <>
      {p.peutEcrire && (
        <label class={p.importEnCours === true ? 'kestor-ws-bouton kestor-ws-fichier desactive' : 'kestor-ws-bouton kestor-ws-fichier'}>
          <Icone nom="importer" /> Importer CSV
          <input
            type="file"
            accept=".csv,text/csv"
            disabled={p.importEnCours === true}
            data-testid={`csv-import-${p.moduleId}`}
            onChange={(e) => {
              p.onImporter(e.currentTarget);
            }}
          />
        </label>
      )}
      <button
        type="button"
        class="kestor-ws-bouton"
        data-testid={`csv-export-${p.moduleId}`}
        disabled={!p.exportPossible}
        onClick={p.onExporter}
      >
        <Icone nom="exporter" /> CSV
      </button>
      {p.documents}
    </>
  );
}
