/** The detail view of one record: every field with its value, and the record's actions. */
import type { ComponentChildren } from 'preact';
import { champStatut, type DefinitionModule, type EnregistrementModule } from '../records/catalogue';
import { presentationChamp } from '../records/presentation';
import { texteCellule } from './colonnes';
import { BadgeStatut, Icone } from './elements';

/** A value longer than this takes the whole width of the grid. */
const LONGUEUR_PLEINE_LARGEUR = 26;

interface Proprietes {
  module: DefinitionModule;
  enregistrement: EnregistrementModule;
  devise: string;
  peutEcrire: boolean;
  peutSupprimer: boolean;
  onSupprimer: () => void;
  onModifier: () => void;
  onWhatsApp: () => void;
  /** The sheet's document controls. */
  documents?: ComponentChildren;
}

/** A restored or older row may carry a non-text id: show its text rather than fail. */
function idCourt(id: unknown): string {
  return (typeof id === 'string' ? id : String(id)).slice(0, 8);
}

export function VueFiche({ module, enregistrement: e, devise, ...p }: Proprietes) {
  const premiere = module.colonnes[0];
  const reference = premiere === undefined ? '' : texteCellule({ cle: premiere, type: 'texte', libelle: '' }, e[premiere], devise);
  const statut = champStatut(module);
  const valeurStatut = statut === undefined ? '' : e[statut.cle];

  return (
    <section class="kestor-ws-fiche" data-testid={`fiche-${module.id}`}>
      <div class="kestor-ws-fiche-tete">
        <h2>
          Fiche {module.objetCentral} — {reference === '' ? idCourt(e.id) : reference}
        </h2>
        <div class="kestor-ws-fiche-etat">
          <span class="kestor-ws-version">Version {e.version_enregistrement}</span>
          {typeof valeurStatut === 'string' && valeurStatut !== '' && <BadgeStatut statut={valeurStatut} />}
        </div>
      </div>
      <dl class="kestor-ws-fiche-grille">
        {module.champs.map((c) => {
          const texte = texteCellule(c, e[c.cle], devise);
          const large = c.type === 'textarea' || texte.length > LONGUEUR_PLEINE_LARGEUR;
          return (
            <div key={c.cle} class={`kestor-ws-fiche-champ${large ? ' kestor-ws-large' : ''}`} data-testid={`fiche-champ-${c.cle}`}>
              <dt>{presentationChamp(c, devise).libelle}</dt>
              <dd>{texte === '' ? '—' : texte}</dd>
            </div>
          );
        })}
      </dl>
      <div class="kestor-ws-fiche-boutons">
        {p.peutSupprimer && (
          <button type="button" class="kestor-ws-bouton kestor-ws-danger" data-testid={`supprimer-fiche-${module.id}`} onClick={p.onSupprimer}>
            <Icone nom="corbeille" /> Supprimer
          </button>
        )}
        {p.peutEcrire && (
          <button type="button" class="kestor-ws-bouton kestor-ws-primaire" data-testid={`modifier-fiche-${module.id}`} onClick={p.onModifier}>
            <Icone nom="crayon" /> Modifier
          </button>
        )}
        <button type="button" class="kestor-ws-bouton" data-testid={`whatsapp-fiche-${module.id}`} onClick={p.onWhatsApp}>
          <Icone nom="partage" /> WhatsApp
        </button>
        {p.documents}
      </div>
    </section>
  );
}
