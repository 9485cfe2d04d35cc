import { describe, expect, it } from 'vitest';
import { moduleParId, type DefinitionChamp } from '../records/catalogue';
import { agencementFormulaire, partager, profilChamp } from './grilleFormulaire';

/** The layout written as in the form's reference table: rows of "key pct" with "½" for phone halves. */
function rangees(id: string): string {
  const m = moduleParId(id);
  if (!m) throw new Error(id);
  const lignes: string[][] = [];
  for (const p of agencementFormulaire(m.champs)) {
    (lignes[p.ligne] ??= []).push(`${p.champ.cle} ${p.pourcentage}${p.colonneMobile === 'half' ? ' ½' : ''}`);
  }
  return lignes.map((l) => l.join(', ')).join(' / ');
}

describe('form layouts of the catalogue', () => {
  it.each([
    [
      'module1',
      'numero_bon 20, date_vente 20, date_livraison 20, nom_client 40 / categorie_vente 34, conditionnement 33, quantite 11, prix_unitaire 22 / montant_total 34, montant_verse 33, reste_a_payer 33 / mode_paiement 50 ½, statut 50 ½ / observations 100',
    ],
    [
      'module2',
      'code_bande 20, designation 40, type_bande 30, effectif_actuel 10 / mortalite_cumulee 20, cout_revient 40, prix_unitaire 40 / marge_unitaire 50, statut 50 / observations 100',
    ],
    [
      'module3',
      'code_intrant 20, designation 40, categorie 30, stock_actuel 10 ½ / seuil_alerte 14 ½, prix_unitaire 29, valeur_stock 29 ½, statut 28 ½ / observations 100',
    ],
    [
      'module4',
      'code_contact 22, nom_complet 45, categorie_contact 33 / telephone 25, marche_quartier 25, conditions_info 25, statut 25 / observations 100',
    ],
    [
      'module5',
      'numero_piece 29 ½, date_operation 28 ½, type_operation 43 / libelle_operation 50, mode_paiement 25, montant_entree 25 / montant_sortie 50, statut 50 / observations 100',
    ],
  ])('%s', (id, attendu) => {
    expect(rangees(id)).toBe(attendu);
  });
});

const champ = (cle: string, type: DefinitionChamp['type'], extra: Partial<DefinitionChamp> = {}): DefinitionChamp => ({
  cle,
  libelle: cle,
  type,
  obligatoire: false,
  court: false,
  ...extra,
});

describe('profiles', () => {
  it.each([
    [champ('notes_long', 'texte'), 'pleine_largeur'],
    [champ('age', 'texte'), 'compact'],
    [champ('x', 'texte', { libelle: 'Âge du lot' }), 'compact'],
    [champ('nb_sujets', 'texte'), 'compact'],
    [champ('poids', 'entier'), 'compact'],
    [champ('annee_achat', 'entier'), 'genereux'],
    [champ('ref_lot', 'texte'), 'modere'],
    [champ('reference', 'texte'), 'modere'],
    [champ('mode', 'select', { options: ['a'] }), 'modere'],
    [champ('rubrique', 'select', { options: ['a'] }), 'genereux'],
    [champ('motif_visite', 'texte'), 'etendu'],
    [champ('x', 'texte', { libelle: 'Nom complet du client' }), 'etendu'],
    [champ('adresse_ferme', 'texte'), 'genereux'],
    [champ('ville', 'texte'), 'modere'],
    [champ('x', 'texte', { libelle: 'Téléphone fixe' }), 'modere'],
    [champ('x', 'texte', { court: true }), 'modere'],
    [champ('x', 'texte'), 'genereux'],
  ])('%o → %s', (c, attendu) => {
    expect(profilChamp(c)).toBe(attendu);
  });
});

describe('rows and shares', () => {
  it('moves a lonely short field into the previous row when it fits within 115', () => {
    const p = agencementFormulaire([
      champ('designation', 'texte'),
      champ('motif', 'texte'),
      champ('ville', 'texte'),
      champ('rubrique_a', 'texte'),
    ]);
    // 40 + 40 + 20 fill the first row; the lone 30 would make it 130, so it takes the 20 as company.
    expect(p.map((x) => [x.champ.cle, x.ligne, x.pourcentage])).toEqual([
      ['designation', 0, 50],
      ['motif', 0, 50],
      ['ville', 1, 40],
      ['rubrique_a', 1, 60],
    ]);
    const q = agencementFormulaire([champ('designation', 'texte'), champ('motif', 'texte'), champ('rubrique_a', 'texte')]);
    expect(q.map((x) => [x.ligne, x.pourcentage])).toEqual([
      [0, 37],
      [0, 36],
      [0, 27],
    ]);
  });

  it('never moves a field next to a full-width one', () => {
    const p = agencementFormulaire([champ('observations', 'textarea'), champ('ville', 'texte')]);
    expect(p.map((x) => [x.ligne, x.pourcentage])).toEqual([
      [0, 100],
      [1, 100],
    ]);
  });

  it.each([
    [[20], [100]],
    [[20, 40, 30, 10], [20, 40, 30, 10]],
    [[0, 0, 0], [34, 33, 33]],
    [[1, 1, 97], [10, 10, 80]],
    [[10, 20, 20, 20], [14, 29, 29, 28]],
    [[40, 40, 30], [37, 36, 27]],
  ])('%j shares as %j', (poids, attendu) => {
    const parts = partager(poids);
    expect(parts).toEqual(attendu);
    expect(parts.reduce((t, x) => t + x, 0)).toBe(100);
  });
});
