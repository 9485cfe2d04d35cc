/**
 * The phone list: at most three compact columns, a totals row for the money
 * columns, and a "⋮" button per row for the action sheet. Tapping a cell
 * opens the record.
 */
import { useRef } from 'preact/hooks';
import type { EnregistrementModule } from '../records/catalogue';
import { formaterMontant } from '../records/formats';
import { libelleLigne } from '../records/presentation';
import { colonnesCompactes, texteCellule, totalColonne } from './colonnes';
import { BadgeExemple, BadgeStatut } from './elements';
import { useFenetre } from './fenetrage';
import { CaseTout, type ProprietesTable } from './TableBureau';

/** Fixed row height in pixels, as in the stylesheet: windowed rendering counts rows by it. */
export const HAUTEUR_LIGNE_TELEPHONE = 48;

interface Proprietes extends Omit<ProprietesTable, 'onModifier' | 'peutEcrire'> {
  onActions: (e: EnregistrementModule) => void;
}

export function TableTelephone(p: Proprietes) {
  const colonnes = colonnesCompactes(p.module);
  const corps = useRef<HTMLTableSectionElement>(null);
  const { debut, fin } = useFenetre(p.visibles.length, HAUTEUR_LIGNE_TELEPHONE, corps);
  const nbColonnes = colonnes.length + 2;
  const id = p.module.id;

  return (
    <table class="kestor-ws-table kestor-ws-table-tel" data-testid={`liste-${id}`}>
      <colgroup>
        <col style={{ width: '40px' }} />
        {colonnes.map((c) => (
          <col key={c.champ.cle} style={{ width: c.estMontant ? '38%' : undefined }} />
        ))}
        <col style={{ width: '44px' }} />
      </colgroup>
      <thead>
        <tr>
          <th class="kestor-ws-case">
            <CaseTout visibles={p.visibles} selection={p.selection} onToutCocher={p.onToutCocher} />
          </th>
          {colonnes.map((c) => {
            const trie = p.colonne === c.champ.cle;
            return (
              <th
                key={c.champ.cle}
                class={`kestor-ws-a-${c.alignement}`}
                aria-sort={trie ? (p.sens === 'asc' ? 'ascending' : 'descending') : 'none'}
              >
                <button
                  type="button"
                  class="kestor-ws-tri"
                  data-testid={`trier-${c.champ.cle}`}
                  title={c.champ.libelle}
                  onClick={() => {
                    p.onTrier(c.champ.cle);
                  }}
                >
                  {c.libelle}
                  {trie ? (p.sens === 'asc' ? ' ▲' : ' ▼') : ''}
                </button>
              </th>
            );
          })}
          <th>
            <span class="kestor-ws-masque">Actions</span>
          </th>
        </tr>
      </thead>
      <tbody ref={corps}>
        {debut > 0 && (
          <tr class="kestor-ws-espace" aria-hidden="true">
            <td colSpan={nbColonnes} style={{ height: `${debut * HAUTEUR_LIGNE_TELEPHONE}px` }} />
          </tr>
        )}
        {p.visibles.slice(debut, fin).map((e) => {
          const nom = libelleLigne(e);
          return (
            <tr key={e.id} data-id={e.id} class={p.selection.has(e.id) ? 'kestor-ws-choisie' : undefined}>
              <td class="kestor-ws-case">
                <input
                  type="checkbox"
                  aria-label={`Sélectionner ${nom}`}
                  checked={p.selection.has(e.id)}
                  onChange={() => {
                    p.onCocher(e.id);
                  }}
                />
              </td>
              {colonnes.map((c, i) => {
                const texte = texteCellule(c.champ, e[c.champ.cle], p.devise, c.estMontant);
                return (
                  <td
                    key={c.champ.cle}
                    class={`kestor-ws-a-${c.alignement} kestor-ws-touchable`}
                    onClick={() => {
                      p.onOuvrir(e);
                    }}
                  >
                    {i === 0 && e.est_exemple && <BadgeExemple court />}
                    {c.champ.type === 'statut' && texte !== '' ? <BadgeStatut statut={texte} /> : texte}
                  </td>
                );
              })}
              <td class="kestor-ws-a-center">
                <button
                  type="button"
                  class="kestor-ws-bouton-ligne"
                  data-testid={`btn-actions-ligne-${id}`}
                  aria-label={`Actions pour ${nom}`}
                  aria-haspopup="dialog"
                  onClick={() => {
                    p.onActions(e);
                  }}
                >
                  ⋮
                </button>
              </td>
            </tr>
          );
        })}
        {fin < p.visibles.length && (
          <tr class="kestor-ws-espace" aria-hidden="true">
            <td colSpan={nbColonnes} style={{ height: `${(p.visibles.length - fin) * HAUTEUR_LIGNE_TELEPHONE}px` }} />
          </tr>
        )}
      </tbody>
      <tfoot>
        <tr data-testid={`ligne-totaux-${id}`} class="kestor-ws-totaux">
          <td />
          {colonnes.map((c, i) => (
            <td key={c.champ.cle} class={`kestor-ws-a-${i === 0 ? 'left' : c.alignement}`}>
              {i === 0 ? `Total (${p.visibles.length})` : c.estMontant ? formaterMontant(totalColonne(p.visibles, c.champ.cle), p.devise) : ''}
            </td>
          ))}
          <td />
        </tr>
      </tfoot>
    </table>
  );
}
