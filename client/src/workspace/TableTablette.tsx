/**
 * The list between phone and desktop widths: the columns a row needs to be
 * read (who, when, how much, where it stands), each wide enough to be read,
 * a tap anywhere on a row to open the record, and a "⋮" button per row for
 * the action sheet.
 */
import type { DefinitionChamp, EnregistrementModule } from '../records/catalogue';
import { estMontantCellule } from '../records/presentation';
import { alignementParDefaut, champsTablette, texteCellule } from './colonnes';
import { BadgeExemple, BadgeStatut } from './elements';
import { CelluleActionsLigne, CorpsFenetre, LigneTotaux, TeteCompacte } from './partiesTable';
import type { ProprietesTable } from './TableBureau';

/** Fixed row height in pixels, as in the stylesheet: windowed rendering counts rows by it. */
export const HAUTEUR_LIGNE_TABLETTE = 48;

/** Numbers, dates and statuses take what they need; text columns share the rest. */
function largeurColonne(champ: DefinitionChamp): string | undefined {
  if (champ.type === 'date') return 'calc(10ch + 16px)';
  if (estMontantCellule(champ)) return '120px';
  if (champ.type === 'entier' || champ.type === 'calcule') return '96px';
  if (champ.type === 'statut') return '120px';
  return undefined;
}

interface Proprietes extends Omit<ProprietesTable, 'onModifier' | 'peutEcrire'> {
  onActions: (e: EnregistrementModule) => void;
}

export function TableTablette(p: Proprietes) {
  const colonnes = champsTablette(p.module);
  const nbColonnes = colonnes.length + 2;
  const id = p.module.id;

  return (
    <table class="kestor-ws-table kestor-ws-table-tablette" data-testid={`liste-${id}`}>
      <TeteCompacte
        colonnes={colonnes.map((c) => ({
          cle: c.cle,
          libelle: c.libelle,
          titre: c.libelle,
          alignement: alignementParDefaut(c.cle, c.type),
          largeur: largeurColonne(c),
        }))}
        table={p}
      />
      <CorpsFenetre
        visibles={p.visibles}
        selection={p.selection}
        onCocher={p.onCocher}
        hauteurLigne={HAUTEUR_LIGNE_TABLETTE}
        colonnes={nbColonnes}
        onOuvrirLigne={p.onOuvrir}
        cellules={(e, nom) => (
          <>
            {colonnes.map((c, i) => {
              const texte = texteCellule(c, e[c.cle], p.devise);
              return (
                <td
                  key={c.cle}
                  class={`kestor-ws-a-${alignementParDefaut(c.cle, c.type)}${c.type === 'date' ? ' kestor-ws-date' : ''}`}
                  title={texte}
                >
                  <span class="kestor-ws-deux-lignes">
                    {i === 0 && e.est_exemple && <BadgeExemple court />}
                    {c.type === 'statut' && texte !== '' ? (
                      <BadgeStatut statut={texte} />
                    ) : (
                      // A date goes whole under the example badge rather than being cut.
                      <span class={c.type === 'date' ? 'kestor-ws-insecable' : undefined}>{texte}</span>
                    )}
                  </span>
                </td>
              );
            })}
            <CelluleActionsLigne
              moduleId={id}
              nom={nom}
              classe="kestor-ws-a-center kestor-ws-cellule-actions"
              onActions={() => {
                p.onActions(e);
              }}
            />
          </>
        )}
      />
      <LigneTotaux moduleId={id} colonnes={colonnes} visibles={p.visibles} devise={p.devise} />
    </table>
  );
}
