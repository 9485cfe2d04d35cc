/**
 * The phone list: at most three compact columns, a totals row for the money
 * columns, and a "⋮" button per row for the action sheet. Tapping a cell
 * opens the record.
 */
import type { EnregistrementModule } from '../records/catalogue';
import { formaterMontant } from '../records/formats';
import { celluleCompacte, colonnesCompactes, totalCompact, type ColonneCompacte } from './colonnes';
import { BadgeExemple, BadgeStatut } from './elements';
import { CelluleActionsLigne, CorpsFenetre, TeteCompacte } from './partiesTable';
import type { ProprietesTable } from './TableBureau';

/** Fixed row height in pixels, as in the stylesheet: windowed rendering counts rows by it. */
export const HAUTEUR_LIGNE_TELEPHONE = 48;

/**
 * Dates keep their ten characters on one line whatever the phone's width
 * (sized by the digits of the table’s own font); money and statuses wrap on
 * two lines.
 */
function largeurCompacte(c: ColonneCompacte): string | undefined {
  if (c.estMontant) return '24%';
  if (c.champ.type === 'date') return 'calc(10ch + 8px)';
  if (c.champ.type === 'statut') return '32%';
  return undefined;
}

interface Proprietes extends Omit<ProprietesTable, 'onModifier' | 'peutEcrire'> {
  onActions: (e: EnregistrementModule) => void;
}

export function TableTelephone(p: Proprietes) {
  const colonnes = colonnesCompactes(p.module);
  const nbColonnes = colonnes.length + 2;
  const id = p.module.id;

  return (
    <table class="kestor-ws-table kestor-ws-table-tel" data-testid={`liste-${id}`}>
      <TeteCompacte
        colonnes={colonnes.map((c) => ({
          cle: c.champ.cle,
          libelle: c.libelle,
          titre: c.champ.libelle,
          alignement: c.alignement,
          largeur: largeurCompacte(c),
        }))}
        table={p}
      />
      <CorpsFenetre
        visibles={p.visibles}
        selection={p.selection}
        onCocher={p.onCocher}
        hauteurLigne={HAUTEUR_LIGNE_TELEPHONE}
        colonnes={nbColonnes}
        cellules={(e, nom) => (
          <>
            {colonnes.map((c, i) => {
              const { texte, titre, sortie } = celluleCompacte(c, e, p.devise);
              return (
                <td
                  key={c.champ.cle}
                  class={`kestor-ws-a-${c.alignement} kestor-ws-touchable${c.champ.type === 'date' ? ' kestor-ws-date' : ''}${sortie === true ? ' kestor-ws-sortie' : ''}`}
                  title={titre}
                  onClick={() => {
                    p.onOuvrir(e);
                  }}
                >
                  <span class="kestor-ws-deux-lignes">
                    {i === 0 && e.est_exemple && <BadgeExemple court />}
                    {c.champ.type === 'statut' && texte !== '' ? <BadgeStatut statut={texte} /> : texte}
                  </span>
                  {titre !== undefined && <span class="kestor-ws-masque">{` (${titre})`}</span>}
                </td>
              );
            })}
            <CelluleActionsLigne
              moduleId={id}
              nom={nom}
              classe="kestor-ws-a-center"
              onActions={() => {
                p.onActions(e);
              }}
            />
          </>
        )}
      />
      <tfoot>
        <tr data-testid={`ligne-totaux-${id}`} class="kestor-ws-totaux">
          {/* The label also takes the check-box column: "Total (20000)" must stay readable. */}
          <td colSpan={2}>Total ({p.visibles.length})</td>
          {colonnes.slice(1).map((c) => (
            <td key={c.champ.cle} class={`kestor-ws-a-${c.alignement}`}>
              <span class="kestor-ws-deux-lignes">{c.estMontant ? formaterMontant(totalCompact(c, p.visibles), p.devise) : ''}</span>
            </td>
          ))}
          <td />
        </tr>
      </tfoot>
    </table>
  );
}
