import { describe, expect, it } from 'vitest';
import { MODULES, moduleParId, type DefinitionChamp } from './catalogue';
import {
  couleurStatut,
  estMontantCellule,
  estMontantCompact,
  estMontantLibelle,
  largeurTexte,
  libelleCourt,
  libelleLigne,
  presentationChamp,
} from './presentation';

function champ(idModule: string, cle: string): DefinitionChamp {
  const c = moduleParId(idModule)?.champs.find((f) => f.cle === cle);
  if (!c) throw new Error(`${idModule}.${cle} absent`);
  return c;
}

const tousLesChamps = MODULES.flatMap((m) => m.champs.map((c) => ({ module: m.id, champ: c })));

describe('presentation labels of the catalogue', () => {
  const argent = new Set([
    'prix_unitaire',
    'montant_verse',
    'cout_revient',
    'montant_entree',
    'montant_sortie',
    'montant_total',
    'reste_a_payer',
  ]);
  const coupes: Record<string, string> = {
    'module1.observations': 'N° bande',
    'module2.observations': 'Âge jours/semaines',
    'module3.observations': 'Autonomie jours',
    'module4.observations': 'Jours livraison',
    'module5.observations': 'N° bande',
  };

  it('keeps every label, adds the currency to money and cuts the long notes labels', () => {
    for (const { module, champ: c } of tousLesChamps) {
      const attendu = coupes[`${module}.${c.cle}`] ?? (argent.has(c.cle) ? `${c.libelle} (FCFA)` : c.libelle);
      expect(`${module}.${c.cle} ${presentationChamp(c).libelle}`).toBe(`${module}.${c.cle} ${attendu}`);
    }
  });

  it('uses the profile currency', () => {
    expect(presentationChamp(champ('module1', 'reste_a_payer'), 'CDF').libelle).toBe('Solde à payer (CDF)');
  });

  it('flags exactly the half-column fields', () => {
    const demi = tousLesChamps.filter(({ champ: c }) => presentationChamp(c).demiColonne).map((x) => `${x.module}.${x.champ.cle}`);
    expect(demi).toEqual([
      'module1.date_vente',
      'module1.mode_paiement',
      'module1.statut',
      'module2.effectif_actuel',
      'module2.statut',
      'module3.code_intrant',
      'module3.stock_actuel',
      'module3.seuil_alerte',
      'module3.valeur_stock',
      'module3.statut',
      'module4.code_contact',
      'module4.marche_quartier',
      'module4.statut',
      'module5.numero_piece',
      'module5.date_operation',
      'module5.mode_paiement',
      'module5.statut',
    ]);
  });

  it.each([
    ['module1', 'prix_unitaire', 'Ex. 25 000', 'Chiffres uniquement (espaces auto)'],
    ['module1', 'quantite', 'Ex. 1', 'Renseigner : quantité vendue'],
    ['module4', 'telephone', 'Ex. +242 06 612 34 56', 'Renseigner : téléphone / whatsapp'],
    ['module1', 'observations', 'Précisions ou notes (facultatif)', 'Notes facultatives'],
    ['module1', 'montant_total', 'Saisir total facture', 'Calcul automatique en temps réel'],
    ['module1', 'statut', 'Saisir état livraison', 'Choisir une option'],
    ['module1', 'categorie_vente', 'Saisir produit vendu', 'Choisir une option'],
    ['module1', 'nom_client', 'Saisir client / marché', 'Renseigner : client / marché'],
  ])('%s.%s: placeholder %j, hint %j', (m, cle, placeholder, aide) => {
    const p = presentationChamp(champ(m, cle));
    expect([p.placeholder, p.aide]).toEqual([placeholder, aide]);
    expect(p.infobulle).toBe(`${champ(m, cle).libelle} — ${aide}`);
  });

  it('measures the label as displayed, with the required mark', () => {
    // "Date vente *": D .68, a .56, t .42, e .56, space .32, v e n .56×3, t .42, e .56, space .32, * .56
    expect(presentationChamp(champ('module1', 'date_vente')).largeurEstimee).toBe(6.08);
    expect(presentationChamp(champ('module3', 'valeur_stock')).largeurEstimee).toBe(largeurTexte('Valeur stock'));
  });
});

describe('presentation of other labels', () => {
  const defini = (libelle: string, type: DefinitionChamp['type'] = 'texte', cle = 'x'): DefinitionChamp => ({
    cle,
    libelle,
    type,
    obligatoire: false,
    court: false,
  });

  it.each([
    ['  Poids moyen (kg)  ', 'Poids moyen', 'kg'],
    ['Code (auto)', 'Code', 'Renseigner : code'],
    ['Loyer (F  CFA)', 'Loyer', 'Renseigner : loyer'],
    ['Numéro de facture', 'N° facture', 'Renseigner : n° facture'],
    ["Numéro d'ordre", 'N° ordre', 'Renseigner : n° ordre'],
    ['numéro du dossier', 'N° dossier', 'Renseigner : n° dossier'],
    ['Numéro', 'N°', 'Renseigner : n°'],
    ['Numérotation', 'Numérotation', 'Renseigner : numérotation'],
    ['Référence de la commande', 'Réf. commande', 'Renseigner : réf. commande'],
    ['Référence client', 'Réf. client', 'Renseigner : réf. client'],
    ['lieu de livraison', 'Lieu de livraison', 'Renseigner : lieu de livraison'],
    ['Adresse, ville et pays', 'Adresse, ville et pays', 'Renseigner : adresse, ville et pays'],
    ['Adresse complète, ville et pays', 'Adresse complète', 'Renseigner : adresse complète'],
    ['Nombre total des poussins livrés', 'Nombre total', 'Renseigner : nombre total'],
    ['Responsable technique pour la ferme', 'Responsable technique', 'Renseigner : responsable technique'],
    ['Anticonstitutionnellement long libellé', 'Anticonstitutionnellement', 'Renseigner : anticonstitutionnellement'],
  ])('%j: short label %j, hint %j', (libelle, court, aide) => {
    const p = presentationChamp(defini(libelle));
    expect([p.libelle, p.aide]).toEqual([court, aide]);
    expect(p.libelleComplet).toBe(libelle.trim());
  });

  it('drops the currency written in a money label before adding the current one', () => {
    expect(presentationChamp(defini('Montant (FCFA)', 'montant'), 'XAF').libelle).toBe('Montant (XAF)');
    expect(presentationChamp(defini('Montant (FCFA)', 'montant')).aide).toBe('Chiffres uniquement (espaces auto)');
  });

  it('gives a telephone input its example number whatever the key case', () => {
    expect(presentationChamp(defini('Contact', 'texte', 'num_WhatsApp')).placeholder).toBe('Ex. +242 06 612 34 56');
  });

  it.each([
    ['MW@#%', 4.6],
    ['ÉA', 1.36],
    ['mw', 1.56],
    ["il1!.,;:'’|()[] I", 5.44],
    ['frtj-/', 2.52],
    ['aé°*', 2.24],
    ['', 0],
  ])('width of %j is %j em', (texte, largeur) => {
    expect(largeurTexte(texte)).toBe(largeur);
  });

  it('never flags a wide select or a long-option select as half column', () => {
    const base = { cle: 'choix', libelle: 'Choix', type: 'select', obligatoire: false, court: true } as const;
    expect(presentationChamp({ ...base, options: ['Court', '12345678901234567890'] }).demiColonne).toBe(true);
    expect(presentationChamp({ ...base, options: ['Court', '123456789012345678901'] }).demiColonne).toBe(false);
    expect(presentationChamp({ ...base, type: 'texte' }).demiColonne).toBe(true);
    expect(presentationChamp({ ...base, type: 'texte', court: false }).demiColonne).toBe(false);
    expect(presentationChamp({ ...base, type: 'textarea' }).demiColonne).toBe(false);
  });

  it('cuts at the first punctuation only beyond 24 characters', () => {
    expect(libelleCourt('abcdefgh, klmnopqrstuv')).toBe('Abcdefgh, klmnopqrstuv');
    // 24 characters: not cut at the comma, but word-trimmed to 22
    expect(libelleCourt('abcdefghij, klmnopqrstuv')).toBe('Abcdefghij,');
    expect(libelleCourt('abcdefghij; klmnopqrstuvw')).toBe('Abcdefghij');
    expect(libelleCourt('abcdefghij klmnopqrstuvw')).toBe('Abcdefghij');
  });
});

describe('money rules', () => {
  it('classify the catalogue fields as the list, phone list and labels need', () => {
    const classes = tousLesChamps
      .filter(({ champ: c }) => estMontantCellule(c) || estMontantCompact(c) || estMontantLibelle(c) || c.type === 'calcule')
      .map(({ champ: c }) => `${c.cle} ${+estMontantCellule(c)}${+estMontantCompact(c)}${+estMontantLibelle(c)}`);
    expect(new Set(classes)).toEqual(
      new Set([
        'prix_unitaire 111',
        'montant_verse 111',
        'cout_revient 111',
        'montant_entree 111',
        'montant_sortie 111',
        'montant_total 111',
        'reste_a_payer 101',
        'valeur_stock 100',
        'marge_unitaire 000',
      ]),
    );
  });

  it.each([
    ['solde_moyenne', 'Solde', 0, 0, 0],
    ['prix_pct', 'Prix', 0, 0, 0],
    ['taux', 'Taux (FCFA)', 0, 0, 1],
    ['recette_jour', 'Recette', 1, 0, 0],
    ['part_associe', 'Part', 0, 1, 1],
    ['avance_pourcent', 'Avance', 0, 1, 0],
    ['taxe', 'Taxe fixe (F CFA)', 0, 0, 1],
    ['taxe', 'Taxafé', 0, 0, 0],
  ])('computed %s (%j): cell %i, compact %i, label %i', (cle, libelle, cellule, compact, etiquette) => {
    const c = { cle, libelle, type: 'calcule' } as const;
    expect([estMontantCellule(c), estMontantCompact(c), estMontantLibelle(c)]).toEqual([!!cellule, !!compact, !!etiquette]);
  });

  it('never treat a non-computed, non-money field as money', () => {
    const c = { cle: 'montant_total', libelle: 'Montant (FCFA)', type: 'entier' } as const;
    expect([estMontantCellule(c), estMontantCompact(c), estMontantLibelle(c)]).toEqual([false, false, false]);
  });
});

describe('status colours', () => {
  it('colour the catalogue statuses', () => {
    const couleurs = Object.fromEntries(
      MODULES.flatMap((m) => m.champs.find((c) => c.type === 'statut')?.options ?? []).map((s) => [s, couleurStatut(s)]),
    );
    const colores = Object.entries(couleurs).filter(([, c]) => c !== '');
    expect(Object.fromEntries(colores)).toEqual({
      'Livré & Payé comptant': 'vert',
      Validé: 'vert',
      'Stock bas à racheter': 'orange',
      'Justificatif en attente': 'orange',
    });
    expect(Object.keys(couleurs)).toHaveLength(19);
  });

  it.each([
    ['EN COURS', 'orange'],
    ['Terminé', 'vert'],
    ['Annulée', 'rouge'],
    ['Payé en retard', 'vert'],
    ['Paiement en retard', 'rouge'],
    ['Rejeté', 'rouge'],
    ['Archivé', 'gris'],
    ['', ''],
  ])('%j is %j', (statut, couleur) => {
    expect(couleurStatut(statut)).toBe(couleur);
  });
});

describe('row label', () => {
  it('names stored catalogue records by their code or name, not their id', () => {
    const noms = MODULES.map((m) => libelleLigne({ id: `ex-${m.id}-1`, ...m.exemples[0] }));
    expect(noms).toEqual([
      'PMR-VT-001',
      'Bâtiment A — Bande B-09 Poulets Chair (43 j)',
      'Provende Finition Poulet de Chair (Sac 50 kg)',
      'Maman Albertine Moukoko — Volailles Marché Total',
      'CAI-PMR-501',
    ]);
  });

  it.each([
    [{ id: 'u1', numero: '', nom_complet: '  ', designation: 'Lot A' }, 'Lot A'],
    [{ id: 'u1', libelle: 'Achat', numero_x: 'N-1' }, 'Achat'],
    [{ id: 'u1', autre: 'z', reference_x: '', code_y: 0 }, '0'],
    [{ id: 'u1', numero: 12 }, '12'],
    [{ id: 'u1', nom: 'Sans code' }, 'u1'],
    [{ nom: 'Sans rien' }, ''],
  ])('%j is named %j', (enregistrement, nom) => {
    expect(libelleLigne(enregistrement)).toBe(nom);
  });
});
