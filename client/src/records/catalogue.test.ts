import { describe, expect, it } from 'vitest';
import {
  IDENTITE,
  IDS_MODULES,
  MODULES,
  TABLES_MODULES,
  avecCalcules,
  champStatut,
  codeLibre,
  moduleParId,
  moduleParTable,
  nombre,
  nomCourtModule,
  nouvelEnregistrement,
  type DefinitionModule,
  type ValeursModule,
} from './catalogue';
import { verifierDateStricte } from './dates';

function module(id: string): DefinitionModule {
  const m = moduleParId(id);
  if (!m) throw new Error(`module ${id} absent`);
  return m;
}

function calcule(idModule: string, cle: string, valeurs: ValeursModule): number | undefined {
  const champ = module(idModule).champs.find((c) => c.cle === cle);
  return champ?.calcule?.(valeurs);
}

/** Indicator values of a module, by label. */
function indicateurs(idModule: string, liste: ValeursModule[]): Record<string, number> {
  const m = module(idModule);
  const complets = liste.map((e) => avecCalcules(m, e));
  return Object.fromEntries(m.indicateurs.map((i) => [i.libelle, i.formule(complets)]));
}

describe('identity', () => {
  it('holds the product constants', () => {
    expect(IDENTITE).toEqual({
      nom: 'KESTOR Plumora',
      finalite:
        "Pilotez hors ligne votre poulailler semi-industriel (poulets de chair et poules pondeuses) : ventes marchés et alvéoles d'œufs, suivi bandes et ponte, stocks aliments/vaccins, partenaires et caisse.",
      identifiantPaquet: 'com.kestor.plumora_app',
      version: '1.0.1',
      abreviation: 'PMR',
      prefixeFichier: 'pmr',
    });
  });
});

describe('module list', () => {
  it('has the five modules in navigation order with their tables', () => {
    expect(MODULES.map((m) => [m.id, m.table, m.nomCourt, m.icone, m.objetCentral])).toEqual([
      ['module1', 'ventes_avicoles', 'Ventes & Œufs', 'document', 'Vente avicole'],
      ['module2', 'bandes_poulailler', 'Bandes & Ponte', 'inventaire', 'Bande poulailler'],
      ['module3', 'stocks_avicoles', 'Aliments & Vaccins', 'inventaire', 'Intrant poulailler'],
      ['module4', 'clients_partenaires', 'Marchés & Couvoirs', 'document', 'Contact avicole'],
      ['module5', 'caisse_avicole', 'Caisse & Résultat', 'banque', 'Opération ferme'],
    ]);
    expect(IDS_MODULES).toEqual(MODULES.map((m) => m.id));
    expect(TABLES_MODULES).toEqual(MODULES.map((m) => m.table));
  });

  it('falls back to the full title when a module has no short one', () => {
    const m = module('module1');
    expect(nomCourtModule(m)).toBe('Ventes & Œufs');
    const sansCourt: DefinitionModule = { ...m };
    delete sansCourt.nomCourt;
    expect(nomCourtModule(sansCourt)).toBe("Ventes poulets de chair, alvéoles d'œufs et règlements marchés");
  });

  it('finds a module by id and by table, and nothing for an unknown name', () => {
    expect(moduleParId('module3')?.table).toBe('stocks_avicoles');
    expect(moduleParTable('caisse_avicole')?.id).toBe('module5');
    expect(moduleParId('module6')).toBeUndefined();
    expect(moduleParTable('ventes')).toBeUndefined();
    expect(moduleParId('toString')).toBeUndefined();
  });

  it.each(MODULES.map((m) => [m.id, m] as const))('%s is consistent', (_id, m) => {
    const cles = m.champs.map((c) => c.cle);
    expect(new Set(cles).size).toBe(cles.length);
    expect(m.champs.filter((c) => c.type === 'statut')).toHaveLength(1);
    expect(champStatut(m)?.cle).toBe('statut');
    for (const col of m.colonnes) expect(cles).toContain(col);
    expect(cles).toContain(m.triDefaut.colonne);
    for (const c of m.champs) {
      expect(c.options !== undefined).toBe(c.type === 'select' || c.type === 'statut');
      expect(c.calcule !== undefined).toBe(c.type === 'calcule');
      if (c.type === 'calcule') expect(c.obligatoire).toBe(false);
    }
    expect(m.documents).toHaveLength(1);
    expect(m.documents[0]).toMatchObject({ format: 'A4', signable: true });
    expect(m.champs.at(-1)?.type).toBe('textarea');
  });

  it('keeps the field order, list columns and default sorts', () => {
    expect(MODULES.map((m) => m.champs.map((c) => c.cle).join(' '))).toEqual([
      'numero_bon date_vente date_livraison nom_client categorie_vente conditionnement quantite prix_unitaire montant_total montant_verse reste_a_payer mode_paiement statut observations',
      'code_bande designation type_bande effectif_actuel mortalite_cumulee cout_revient prix_unitaire marge_unitaire statut observations',
      'code_intrant designation categorie stock_actuel seuil_alerte prix_unitaire valeur_stock statut observations',
      'code_contact nom_complet categorie_contact telephone marche_quartier conditions_info statut observations',
      'numero_piece date_operation type_operation libelle_operation mode_paiement montant_entree montant_sortie statut observations',
    ]);
    expect(MODULES.map((m) => [m.colonnes[0], m.triDefaut.colonne, m.triDefaut.sens])).toEqual([
      ['numero_bon', 'date_vente', 'desc'],
      ['code_bande', 'code_bande', 'asc'],
      ['code_intrant', 'designation', 'asc'],
      ['code_contact', 'nom_complet', 'asc'],
      ['numero_piece', 'date_operation', 'desc'],
    ]);
  });
});

describe('automatic values', () => {
  it.each([
    ['module1', 'PMR-VT-'],
    ['module2', 'BND-PMR-'],
    ['module3', 'PRV-PMR-'],
    ['module4', 'CLI-PMR-'],
    ['module5', 'CAI-PMR-'],
  ])('%s codes are %s + the last four digits of the millisecond clock', (id, prefixe) => {
    const premier = module(id).champs[0];
    expect(premier?.auto?.(new Date(1795843205909))).toBe(`${prefixe}5909`);
    expect(premier?.auto?.(new Date(1795843200007))).toBe(`${prefixe}0007`);
    expect(premier?.auto?.()).toMatch(new RegExp(`^${prefixe}\\d{4}$`));
  });

  it('pads a clock shorter than four digits', () => {
    expect(codeLibre('X-', new Date(42))).toBe('X-0042');
  });

  it('fills a new sale with a code, today, first options and computed zeros', () => {
    const maintenant = new Date(2026, 2, 5, 23, 59, 0, 0);
    const valeurs = nouvelEnregistrement(module('module1'), maintenant);
    expect(valeurs).toEqual({
      numero_bon: `PMR-VT-${String(maintenant.getTime()).slice(-4)}`,
      date_vente: '05/03/2026',
      date_livraison: '05/03/2026',
      nom_client: '',
      categorie_vente: 'Poulets de chair vifs',
      conditionnement: 'Par tête vif / plumé',
      quantite: '',
      prix_unitaire: '',
      montant_total: 0,
      montant_verse: '',
      reste_a_payer: 0,
      mode_paiement: 'Espèces',
      statut: 'Commandé / À livrer',
      observations: '',
    });
  });
});

describe('numbers in formulas', () => {
  it.each([
    [12, 12],
    [-3.5, -3.5],
    ['42', 42],
    [' 7 ', 7],
    ['', 0],
    ['   ', 0],
    ['abc', 0],
    ['1 250', 0],
    [undefined, 0],
    [null, 0],
    [true, 0],
    [Number.NaN, 0],
    [Number.POSITIVE_INFINITY, 0],
  ])('%j reads as %j', (valeur, attendu) => {
    expect(nombre(valeur)).toBe(attendu);
  });
});

describe('computed fields', () => {
  it.each([
    // quantite, prix, verse → total, reste
    [10, 500, 6000, 5000, 0],
    [60, 4200, 252000, 252000, 0],
    [45, 2700, 80000, 121500, 41500],
    [-5, 500, 0, 0, 0],
    [-5, 500, -3000, 0, 3000],
    ['', 500, '', 0, 0],
    ['abc', 500, 100, 0, 0],
    [3, '1000', 'x', 3000, 3000],
  ])('sale %j × %j received %j: total %j, balance %j', (quantite, prix_unitaire, montant_verse, total, reste) => {
    const v = { quantite, prix_unitaire, montant_verse };
    expect(calcule('module1', 'montant_total', v)).toBe(total);
    expect(calcule('module1', 'reste_a_payer', v)).toBe(reste);
  });

  it.each([
    [2850, 4200, 1350],
    [4200, 2850, 0],
    ['', 4200, 4200],
    [1000, undefined, 0],
  ])('batch cost %j, price %j: margin %j', (cout_revient, prix_unitaire, marge) => {
    expect(calcule('module2', 'marge_unitaire', { cout_revient, prix_unitaire })).toBe(marge);
  });

  it.each([
    [22, 21500, 473000],
    [-2, 21500, 0],
    ['', 21500, 0],
  ])('stock %j at %j is worth %j', (stock_actuel, prix_unitaire, valeur) => {
    expect(calcule('module3', 'valeur_stock', { stock_actuel, prix_unitaire })).toBe(valeur);
  });

  it('recomputes stale computed values and keeps the others', () => {
    const r = avecCalcules(module('module1'), { quantite: 2, prix_unitaire: 100, montant_total: 999, nom_client: 'A' });
    expect(r).toMatchObject({ montant_total: 200, reste_a_payer: 200, nom_client: 'A' });
  });
});

describe('indicators', () => {
  it('sales: amounts leave out cancelled records, counts use the two settled statuses', () => {
    const valeurs = indicateurs('module1', [
      { quantite: 10, prix_unitaire: 500, montant_verse: 6000, statut: 'Livré & Payé comptant' },
      { quantite: 4, prix_unitaire: 1000, montant_verse: 1000, statut: 'Livré / Solde dû' },
      { quantite: 1, prix_unitaire: 9999, montant_verse: 0, statut: 'Annulée' },
      { quantite: 'x', prix_unitaire: '', montant_verse: '', statut: 'Enlevé ferme & Soldé' },
      { quantite: 2, prix_unitaire: 100, montant_verse: 0, statut: 'Commandé / À livrer' },
    ]);
    expect(valeurs).toEqual({
      "Chiffre d'affaires avicole": 5000 + 4000 + 200,
      'Soldes clients à recouvrer': 3000 + 200,
      'Livraisons / soldes en cours': 3,
      'Total bons de vente': 5,
    });
  });

  it('batches: a cost above the price adds nothing to the potential margin', () => {
    expect(
      indicateurs('module2', [
        { effectif_actuel: 100, mortalite_cumulee: 3, cout_revient: 5000, prix_unitaire: 4000 },
        { effectif_actuel: 10, mortalite_cumulee: '', cout_revient: 1000, prix_unitaire: 1500 },
        { effectif_actuel: 'n/a', mortalite_cumulee: 2, cout_revient: 0, prix_unitaire: 800 },
      ]),
    ).toEqual({
      'Effectif total vivant': 110,
      'Pertes cumulées': 5,
      'Marge potentielle bandes': 5000,
      'Total bandes suivies': 3,
    });
  });

  it('stocks: at the threshold counts as below it (≤), as do the low and out statuses', () => {
    expect(
      indicateurs('module3', [
        { stock_actuel: 0, seuil_alerte: 0, prix_unitaire: 100, statut: 'Disponible' },
        { stock_actuel: 5, seuil_alerte: 4, prix_unitaire: 100, statut: 'Disponible' },
        { stock_actuel: 50, seuil_alerte: 4, prix_unitaire: 10, statut: 'Rupture' },
        { stock_actuel: 50, seuil_alerte: 4, prix_unitaire: 10, statut: 'Stock bas à racheter' },
        { stock_actuel: -3, seuil_alerte: '', prix_unitaire: 100, statut: 'Réservé nouvelle bande' },
        { stock_actuel: 9, seuil_alerte: 'abc', prix_unitaire: 'abc', statut: 'Réservé nouvelle bande' },
      ]),
    ).toEqual({
      'Valeur totale du stock': 0 + 500 + 500 + 500 + 0 + 0,
      'Stocks sous seuil / rupture': 4,
      'Intrants disponibles': 2,
      'Total références stock': 6,
    });
  });

  it('contacts: counted by status', () => {
    expect(
      indicateurs('module4', [
        { statut: 'Client fidèle marché' },
        { statut: 'Grossiste régulier' },
        { statut: 'Grossiste régulier' },
        { statut: 'Couvoir / Fournisseur' },
        { statut: 'Vétérinaire partenaire' },
        { statut: '' },
      ]),
    ).toEqual({ 'Clients marchés & grossistes': 3, 'Couvoirs & vétérinaires': 2, 'Total carnet avicole': 6 });
  });

  it('cash book: the profit goes negative when expenses exceed receipts', () => {
    expect(
      indicateurs('module5', [
        { montant_entree: 100000, montant_sortie: 0, statut: 'Validé' },
        { montant_entree: '', montant_sortie: 250000, statut: 'À pointer' },
        { montant_entree: 'abc', montant_sortie: 1000, statut: 'Validé' },
        { montant_entree: 900000, montant_sortie: 0, statut: 'Annulée' },
      ]),
    ).toEqual({
      'Total recettes avicoles': 100000,
      'Poussins, provendes & charges': 251000,
      'Bénéfice net ferme': -151000,
      'Opérations validées': 2,
    });
  });

  it('every indicator of an empty list is 0', () => {
    for (const m of MODULES) for (const i of m.indicateurs) expect(i.formule([])).toBe(0);
  });
});

describe('example records', () => {
  it.each(MODULES.map((m) => [m.id, m] as const))('%s has three well-formed examples', (_id, m) => {
    expect(m.exemples).toHaveLength(3);
    for (const exemple of m.exemples) {
      for (const champ of m.champs) {
        const v = exemple[champ.cle];
        if (champ.type === 'calcule') {
          expect(v).toBeUndefined();
          continue;
        }
        if (champ.obligatoire || champ.type === 'textarea') expect(v).not.toBe('');
        if (champ.type === 'entier' || champ.type === 'montant') expect(typeof v).toBe('number');
        if (champ.type === 'date') expect(verifierDateStricte(String(v)).valide).toBe(true);
        if (champ.options) expect(champ.options).toContain(v);
        if (champ.type === 'texte' || champ.type === 'textarea') expect(typeof v).toBe('string');
      }
      expect(Object.keys(exemple).every((k) => m.champs.some((c) => c.cle === k))).toBe(true);
    }
  });

  it('computes the figures of the loaded examples', () => {
    const calcules = (id: string, cle: string) => module(id).exemples.map((e) => avecCalcules(module(id), e)[cle]);
    expect(calcules('module1', 'montant_total')).toEqual([252000, 121500, 168000]);
    expect(calcules('module1', 'reste_a_payer')).toEqual([0, 41500, 0]);
    expect(calcules('module2', 'marge_unitaire')).toEqual([1350, 2400, 2550]);
    expect(calcules('module3', 'valeur_stock')).toEqual([473000, 123000, 78000]);
    expect(indicateurs('module1', [...module('module1').exemples])).toEqual({
      "Chiffre d'affaires avicole": 541500,
      'Soldes clients à recouvrer': 41500,
      'Livraisons / soldes en cours': 1,
      'Total bons de vente': 3,
    });
    expect(indicateurs('module2', [...module('module2').exemples])['Marge potentielle bandes']).toBe(4041450);
    expect(indicateurs('module3', [...module('module3').exemples])['Stocks sous seuil / rupture']).toBe(1);
    expect(indicateurs('module5', [...module('module5').exemples])['Bénéfice net ferme']).toBe(31500);
  });

  it('keeps the given codes and telephone numbers in local format', () => {
    expect(MODULES.map((m) => m.exemples.map((e) => e[m.champs[0]?.cle ?? '']))).toEqual([
      ['PMR-VT-001', 'PMR-VT-002', 'PMR-VT-003'],
      ['BND-PMR-001', 'BND-PMR-002', 'BND-PMR-003'],
      ['PRV-PMR-001', 'PRV-PMR-002', 'PRV-PMR-003'],
      ['CLI-PMR-001', 'CLI-PMR-002', 'CLI-PMR-003'],
      ['CAI-PMR-501', 'CAI-PMR-502', 'CAI-PMR-503'],
    ]);
    for (const e of module('module4').exemples) expect(e.telephone).toMatch(/^0[456] \d{3} \d{2} \d{2}$/);
  });
});
