/** The desktop list: sortable columns, selection, money right-aligned, row actions, totals. */
import { cibleCellule, cibleEntete, type CibleAlignement, type Portee } from '../documents/alignement';
import { cleCellule, LIGNE_ENTETE, resoudreStyle, type ReglagesTableau } from '../documents/preferences';
import type { DefinitionChamp, DefinitionModule, EnregistrementModule } from '../records/catalogue';
import { estMontantCellule } from '../records/presentation';
import { alignementParDefaut, champsColonnes, texteCellule } from './colonnes';
import { BadgeExemple, BadgeStatut, Icone } from './elements';
import { CaseTout, CorpsFenetre, EnTeteTri, LigneTotaux } from './partiesTable';
import type { Sens } from './listeVisible';

/** Fixed row height in pixels: windowed rendering counts rows by it (the stylesheet uses the same). */
export const HAUTEUR_LIGNE_BUREAU = 44;

export interface ProprietesTable {
  module: DefinitionModule;
  visibles: readonly EnregistrementModule[];
  selection: ReadonlySet<string>;
  colonne: string;
  sens: Sens;
  devise: string;
  peutEcrire: boolean;
  onTrier: (cle: string) => void;
  onCocher: (id: string) => void;
  onToutCocher: () => void;
  onOuvrir: (e: EnregistrementModule) => void;
  onModifier: (e: EnregistrementModule) => void;
  /** The module's cell styles and alignment mode; the desktop table follows them. */
  alignement?: AlignementTable;
}

export interface AlignementTable {
  reglages: ReglagesTableau;
  mode: boolean;
  cible: CibleAlignement | null;
  onChoisir: (cible: CibleAlignement, portee: Portee, activer: boolean) => void;
}

/**
 * A cell's resolved style as classes and data attributes. Rows keep their
 * fixed height (long lists render only the rows in view), so on screen the
 * density sets the horizontal padding; the documents get both.
 */
function styleAffiche(a: AlignementTable | undefined, ligneId: string, champ: DefinitionChamp) {
  const s = a === undefined ? { h: alignementParDefaut(champ.cle, champ.type), v: 'middle', pad: 'normal' } : resoudreStyle(a.reglages, ligneId, champ.cle, champ.type);
  const choisie = a?.cible?.ligneId === ligneId && a.cible.colCle === champ.cle;
  return {
    classes: `kestor-ws-a-${s.h} kestor-ws-v-${s.v} kestor-ws-pad-${s.pad}${choisie ? ' cell-align-active' : ''}`,
    attributs: { 'data-cell-key': cleCellule(ligneId, champ.cle), 'data-align-h': s.h, 'data-align-v': s.v, 'data-align-pad': s.pad },
  };
}

/** Numbers, dates and statuses take what they need; text columns share the rest, on two lines. */
function largeurColonne(champ: DefinitionChamp): string | undefined {
  if (champ.type === 'date') return '132px';
  if (estMontantCellule(champ)) return '148px';
  if (champ.type === 'entier' || champ.type === 'calcule') return '120px';
  if (champ.type === 'statut') return '176px';
  return undefined;
}

export function TableBureau(p: ProprietesTable) {
  const colonnes = champsColonnes(p.module);
  const nbColonnes = colonnes.length + 2;

  return (
    <table class={`kestor-ws-table kestor-ws-table-bureau${p.alignement?.mode === true ? ' mode-alignement' : ''}`} data-testid={`liste-${p.module.id}`}>
      <colgroup>
        <col style={{ width: '44px' }} />
        {colonnes.map((c) => (
          <col key={c.cle} style={{ width: largeurColonne(c) }} />
        ))}
        <col style={{ width: p.peutEcrire ? '128px' : '88px' }} />
      </colgroup>
      <thead>
        <tr>
          <th class="kestor-ws-case">
            <CaseTout visibles={p.visibles} selection={p.selection} onToutCocher={p.onToutCocher} />
          </th>
          {colonnes.map((c) => {
            const a = p.alignement;
            const style = styleAffiche(a, LIGNE_ENTETE, c);
            return (
              <EnTeteTri
                key={c.cle}
                cle={c.cle}
                libelle={c.libelle}
                alignement={style.attributs['data-align-h']}
                colonne={p.colonne}
                sens={p.sens}
                marques={[' [A-Z]', ' [Z-A]']}
                titreEnTete="Cliquer pour trier (double-clic pour aligner)"
                onTrier={p.onTrier}
                alignementCellule={
                  a === undefined
                    ? undefined
                    : {
                        classes: style.classes.replace(/^kestor-ws-a-\S+ /, ''),
                        attributs: style.attributs,
                        mode: a.mode,
                        onChoisir: (activer) => {
                          a.onChoisir(cibleEntete(c.cle, c.libelle), 'colonne', activer);
                        },
                      }
                }
              />
            );
          })}
          <th class="kestor-ws-a-center">Actions</th>
        </tr>
      </thead>
      <CorpsFenetre
        visibles={p.visibles}
        selection={p.selection}
        onCocher={p.onCocher}
        hauteurLigne={HAUTEUR_LIGNE_BUREAU}
        colonnes={nbColonnes}
        cellules={(e, nom) => (
          <>
            {colonnes.map((c, i) => {
              const valeur = e[c.cle];
              const texte = texteCellule(c, valeur, p.devise);
              const a = p.alignement;
              const style = styleAffiche(a, e.id, c);
              const choisir = (activer: boolean) => {
                a?.onChoisir(cibleCellule(e.id, c.cle, c.libelle, p.visibles.indexOf(e) + 1), 'cellule', activer);
              };
              return (
                <td
                  key={c.cle}
                  class={`${style.classes}${c.type === 'date' ? ' kestor-ws-date' : ''}`}
                  title={texte}
                  {...style.attributs}
                  onClick={
                    a?.mode === true
                      ? () => {
                          choisir(false);
                        }
                      : undefined
                  }
                  onDblClick={
                    a === undefined
                      ? undefined
                      : () => {
                          choisir(true);
                        }
                  }
                >
                  {c.type === 'statut' && texte !== '' ? (
                    <>
                      {i === 0 && e.est_exemple && <BadgeExemple />}
                      <BadgeStatut statut={texte} />
                    </>
                  ) : (
                    <span class="kestor-ws-deux-lignes">
                      {i === 0 && e.est_exemple && <BadgeExemple />}
                      {texte}
                    </span>
                  )}
                </td>
              );
            })}
            <td class="kestor-ws-a-center kestor-ws-actions">
              <button
                type="button"
                class="kestor-ws-bouton kestor-ws-petit"
                data-testid={`ouvrir-ligne-${p.module.id}`}
                onClick={() => {
                  p.onOuvrir(e);
                }}
              >
                Ouvrir
              </button>
              {p.peutEcrire && (
                <button
                  type="button"
                  class="kestor-ws-bouton kestor-ws-petit kestor-ws-icone-seule"
                  data-testid={`modifier-ligne-${p.module.id}`}
                  aria-label="Modifier"
                  title={`Modifier ${nom}`}
                  onClick={() => {
                    p.onModifier(e);
                  }}
                >
                  <Icone nom="crayon" taille={16} />
                </button>
              )}
            </td>
          </>
        )}
      />
      <LigneTotaux moduleId={p.module.id} colonnes={colonnes} visibles={p.visibles} devise={p.devise} />
    </table>
  );
}
