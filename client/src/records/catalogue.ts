/**
 * The compiled-in description of the application and of its five modules.
 * Screens, storage, CSV, documents and backups all walk this constant, so
 * nothing about a module is hard-coded elsewhere.
 */
import { aujourdhui } from './dates';
import { EXEMPLES } from './exemples';

/** Application identity. */
export const IDENTITE = {
  nom: 'KESTOR Plumora',
  finalite:
    "Pilotez hors ligne votre poulailler semi-industriel (poulets de chair et poules pondeuses) : ventes marchés et alvéoles d'œufs, suivi bandes et ponte, stocks aliments/vaccins, partenaires et caisse.",
  identifiantPaquet: 'com.kestor.plumora_app',
  version: '1.0.1',
  /** Product abbreviation used in file names and references. */
  abreviation: 'PMR',
  /** File-name prefix. */
  prefixeFichier: 'pmr',
} as const;

export type IdModule = 'module1' | 'module2' | 'module3' | 'module4' | 'module5';

/** The five module ids, in navigation order. */
export const IDS_MODULES: readonly IdModule[] = ['module1', 'module2', 'module3', 'module4', 'module5'];

export type TypeChamp = 'texte' | 'date' | 'select' | 'statut' | 'entier' | 'montant' | 'calcule' | 'textarea';

/** A stored field value: text (dates are "JJ/MM/AAAA" text) or number; numeric fields may hold "". */
export type ValeurChamp = string | number;

/** Fields every stored record carries besides its module fields. */
export interface ChampsSysteme {
  id: string;
  op_uuid: string;
  version_enregistrement: number;
  cree_le: string;
  modifie_le: string;
  est_exemple: boolean;
  est_formation: boolean;
}

/** Field values keyed by `cle`; partial records (forms, examples, imports) use this. */
export type ValeursModule = Record<string, ValeurChamp | boolean | null | undefined>;

/** A stored module record: field values plus the system fields. */
export type EnregistrementModule = ValeursModule & ChampsSysteme;

export interface DefinitionChamp {
  cle: string;
  libelle: string;
  type: TypeChamp;
  obligatoire: boolean;
  court: boolean;
  /** Closed list of a `select` or `statut` field; the first is the default. */
  options?: readonly string[];
  /**
   * Default of a new record; the clock is injectable for tests. A record code
   * avoids the codes in `pris` (see `cleCode`).
   */
  auto?: (maintenant?: Date, pris?: ReadonlySet<string>) => string;
  /**
   * An empty value is saved as 0 instead of being refused (a cash operation
   * is an entry or an exit: the other side is nothing, not missing).
   */
  zeroSiVide?: boolean;
  /** The prefix of a record-code field (its `auto` draws prefix + digits of the clock). */
  prefixeCode?: string;
  /** Value of a `calcule` field from the other fields. */
  calcule?: (enregistrement: ValeursModule) => number;
}

export interface DefinitionIndicateur {
  libelle: string;
  /** Formatted as an amount with the currency when true. */
  estMontant?: boolean;
  formule: (enregistrements: readonly ValeursModule[]) => number;
}

export interface DefinitionDocument {
  id: string;
  nom: string;
  format: 'A4';
  signable: true;
}

export interface TriDefaut {
  colonne: string;
  sens: 'asc' | 'desc';
}

export interface DefinitionModule {
  id: IdModule;
  nom: string;
  nomCourt?: string;
  icone: string;
  table: string;
  objetCentral: string;
  champs: readonly DefinitionChamp[];
  colonnes: readonly string[];
  triDefaut: TriDefaut;
  indicateurs: readonly DefinitionIndicateur[];
  documents: readonly DefinitionDocument[];
  exemples: readonly ValeursModule[];
}

// ---------------------------------------------------------------------------
// Formula helpers

/** A field read as a number: 0 for an empty, missing or non-numeric value. */
export function nombre(valeur: unknown): number {
  if (typeof valeur === 'number') return Number.isFinite(valeur) ? valeur : 0;
  if (typeof valeur === 'string') {
    const texte = valeur.trim();
    if (texte === '') return 0;
    const n = Number(texte);
    return Number.isFinite(n) ? n : 0;
  }
  return 0;
}

function somme(enregistrements: readonly ValeursModule[], terme: (e: ValeursModule) => number): number {
  let total = 0;
  for (const e of enregistrements) total += terme(e);
  return total;
}

function compte(enregistrements: readonly ValeursModule[], garde: (e: ValeursModule) => boolean): number {
  let n = 0;
  for (const e of enregistrements) if (garde(e)) n += 1;
  return n;
}

const statutParmi =
  (...statuts: string[]) =>
  (e: ValeursModule): boolean =>
    typeof e.statut === 'string' && statuts.includes(e.statut);

/** "Annulée" is not one of any module's statuses but stays excluded, as written. */
const nonAnnulee = (e: ValeursModule): boolean => e.statut !== 'Annulée';

// Made once: the indicators run over every visible record on each keystroke.
const venteCloturee = statutParmi('Livré & Payé comptant', 'Enlevé ferme & Soldé');
const stockBas = statutParmi('Stock bas à racheter', 'Rupture');

// ---------------------------------------------------------------------------
// Automatic defaults

/** Codes are compared as a person reads them: spaces around and letter case do not matter. */
export function cleCode(code: string): string {
  return code.trim().toLowerCase();
}

/**
 * A record code that is not in `pris` (keys made by `cleCode`): the clock's
 * code when it is free, else the next free number after it, wrapping round.
 * Only when every four-digit number of the prefix is taken does the code take
 * a fifth digit (and so on): a module can hold more records than 10 000 codes.
 */
export function codeLibre(prefixe: string, maintenant: Date = new Date(), pris: ReadonlySet<string> = new Set()): string {
  const instant = Math.abs(Math.trunc(maintenant.getTime()));
  for (let chiffres = 4; chiffres <= 15; chiffres += 1) {
    const etendue = 10 ** chiffres;
    const depart = instant % etendue;
    // Past this many taken codes of this length, one more digit is the quicker way to a free one.
    const essais = Math.min(etendue, pris.size + 1);
    for (let i = 0; i < essais; i += 1) {
      const code = prefixe + String((depart + i) % etendue).padStart(chiffres, '0');
      if (!pris.has(cleCode(code))) return code;
    }
  }
  return prefixe + String(instant);
}

/** The field definition parts of a record code with this prefix. */
const code = (prefixe: string) => ({
  prefixeCode: prefixe,
  auto: (maintenant?: Date, pris?: ReadonlySet<string>): string => codeLibre(prefixe, maintenant, pris),
});

const dateDuJour = (maintenant?: Date): string => aujourdhui(maintenant);

// ---------------------------------------------------------------------------
// Shared option lists

const MODES_PAIEMENT = [
  'Espèces',
  'MTN Mobile Money',
  'Airtel Money',
  'Orange Money',
  'Wave',
  'Virement bancaire',
] as const;

const A4 = { format: 'A4', signable: true } as const;

// ---------------------------------------------------------------------------
// Module 1 — sales

const totalVente = (e: ValeursModule): number => Math.max(0, nombre(e.quantite) * nombre(e.prix_unitaire));
const resteVente = (e: ValeursModule): number => Math.max(0, totalVente(e) - nombre(e.montant_verse));

const MODULE1: DefinitionModule = {
  id: 'module1',
  nom: "Ventes poulets de chair, alvéoles d'œufs et règlements marchés",
  nomCourt: 'Ventes & Œufs',
  icone: 'document',
  table: 'ventes_avicoles',
  objetCentral: 'Vente avicole',
  champs: [
    { cle: 'numero_bon', libelle: 'N° bon livraison', type: 'texte', obligatoire: true, court: true, ...code('PMR-VT-') },
    { cle: 'date_vente', libelle: 'Date vente', type: 'date', obligatoire: true, court: true, auto: dateDuJour },
    { cle: 'date_livraison', libelle: 'Date enlèvement', type: 'date', obligatoire: true, court: true, auto: dateDuJour },
    { cle: 'nom_client', libelle: 'Client / Marché', type: 'texte', obligatoire: true, court: false },
    {
      cle: 'categorie_vente',
      libelle: 'Produit vendu',
      type: 'select',
      obligatoire: true,
      court: true,
      options: [
        'Poulets de chair vifs',
        'Poulets abattus & plumés',
        'Alvéoles œufs frais 30',
        'Poules pondeuses réforme',
        'Fiente avicole en sacs',
      ],
    },
    {
      cle: 'conditionnement',
      libelle: 'Unité facturée',
      type: 'select',
      obligatoire: true,
      court: true,
      options: ['Par tête vif / plumé', 'Par alvéole de 30 œufs', 'Par carton de 12 alvéoles', 'Lot grossiste marché'],
    },
    { cle: 'quantite', libelle: 'Quantité vendue', type: 'entier', obligatoire: true, court: true },
    { cle: 'prix_unitaire', libelle: 'Prix unitaire', type: 'montant', obligatoire: true, court: true },
    { cle: 'montant_total', libelle: 'Total facture', type: 'calcule', obligatoire: false, court: true, calcule: totalVente },
    { cle: 'montant_verse', libelle: 'Montant reçu', type: 'montant', obligatoire: true, court: true },
    { cle: 'reste_a_payer', libelle: 'Solde à payer', type: 'calcule', obligatoire: false, court: true, calcule: resteVente },
    { cle: 'mode_paiement', libelle: 'Paiement', type: 'select', obligatoire: true, court: true, options: MODES_PAIEMENT },
    {
      cle: 'statut',
      libelle: 'État livraison',
      type: 'statut',
      obligatoire: true,
      court: true,
      options: ['Commandé / À livrer', 'Livré & Payé comptant', 'Livré / Solde dû', 'Enlevé ferme & Soldé'],
    },
    { cle: 'observations', libelle: 'N° bande, calibre œufs ou poids moyen', type: 'textarea', obligatoire: false, court: false },
  ],
  colonnes: ['numero_bon', 'date_vente', 'nom_client', 'categorie_vente', 'montant_total', 'reste_a_payer'],
  triDefaut: { colonne: 'date_vente', sens: 'desc' },
  indicateurs: [
    {
      libelle: "Chiffre d'affaires avicole",
      estMontant: true,
      formule: (l) => somme(l.filter(nonAnnulee), (e) => nombre(e.montant_total)),
    },
    {
      libelle: 'Soldes clients à recouvrer',
      estMontant: true,
      formule: (l) => somme(l.filter(nonAnnulee), (e) => nombre(e.reste_a_payer)),
    },
    {
      libelle: 'Livraisons / soldes en cours',
      formule: (l) => compte(l, (e) => !venteCloturee(e)),
    },
    { libelle: 'Total bons de vente', formule: (l) => l.length },
  ],
  documents: [{ id: 'bon-vente-avicole-a4', nom: 'Bon de livraison officiel et facture de vente avicole A4', ...A4 }],
  exemples: EXEMPLES.module1,
};

// ---------------------------------------------------------------------------
// Module 2 — flock batches

const margeBande = (e: ValeursModule): number => Math.max(0, nombre(e.prix_unitaire) - nombre(e.cout_revient));

const MODULE2: DefinitionModule = {
  id: 'module2',
  nom: 'Suivi bandes : poussins chair, pondeuses, ponte et mortalité',
  nomCourt: 'Bandes & Ponte',
  icone: 'inventaire',
  table: 'bandes_poulailler',
  objetCentral: 'Bande poulailler',
  champs: [
    { cle: 'code_bande', libelle: 'Code bande / bât.', type: 'texte', obligatoire: true, court: true, ...code('BND-PMR-') },
    { cle: 'designation', libelle: 'Lot poulailler', type: 'texte', obligatoire: true, court: false },
    {
      cle: 'type_bande',
      libelle: 'Atelier avicole',
      type: 'select',
      obligatoire: true,
      court: true,
      options: [
        'Poulets de chair démarrage',
        'Poulets de chair finition',
        'Poulettes pré-ponte',
        'Poules pondeuses en ponte',
        'Ferme mixte / Réforme',
      ],
    },
    { cle: 'effectif_actuel', libelle: 'Effectif vivant', type: 'entier', obligatoire: true, court: true },
    { cle: 'mortalite_cumulee', libelle: 'Pertes cumulées', type: 'entier', obligatoire: true, court: true },
    { cle: 'cout_revient', libelle: 'Coût revient / sujet', type: 'montant', obligatoire: true, court: true },
    { cle: 'prix_unitaire', libelle: 'Prix vente / sujet', type: 'montant', obligatoire: true, court: true },
    { cle: 'marge_unitaire', libelle: 'Marge nette / sujet', type: 'calcule', obligatoire: false, court: true, calcule: margeBande },
    {
      cle: 'statut',
      libelle: 'État bande',
      type: 'statut',
      obligatoire: true,
      court: true,
      options: ['Bande saine & active', 'Pic de ponte / Vente', 'Vide sanitaire / Prêt', 'Alerte sanitaire / Soins'],
    },
    { cle: 'observations', libelle: 'Âge jours/semaines, taux ponte % & vaccins', type: 'textarea', obligatoire: false, court: false },
  ],
  colonnes: ['code_bande', 'designation', 'type_bande', 'effectif_actuel', 'prix_unitaire', 'marge_unitaire'],
  triDefaut: { colonne: 'code_bande', sens: 'asc' },
  indicateurs: [
    { libelle: 'Effectif total vivant', formule: (l) => somme(l, (e) => nombre(e.effectif_actuel)) },
    { libelle: 'Pertes cumulées', formule: (l) => somme(l, (e) => nombre(e.mortalite_cumulee)) },
    {
      libelle: 'Marge potentielle bandes',
      estMontant: true,
      formule: (l) => somme(l, (e) => nombre(e.effectif_actuel) * margeBande(e)),
    },
    { libelle: 'Total bandes suivies', formule: (l) => l.length },
  ],
  documents: [{ id: 'registre-bandes-avicoles-a4', nom: 'Registre officiel des bandes avicoles, ponte et mortalité A4', ...A4 }],
  exemples: EXEMPLES.module2,
};

// ---------------------------------------------------------------------------
// Module 3 — feed and vaccine stocks

const valeurStock = (e: ValeursModule): number => Math.max(0, nombre(e.stock_actuel) * nombre(e.prix_unitaire));

const MODULE3: DefinitionModule = {
  id: 'module3',
  nom: 'Stocks provendes avicoles, vaccins, vitamines et alvéoles',
  nomCourt: 'Aliments & Vaccins',
  icone: 'inventaire',
  table: 'stocks_avicoles',
  objetCentral: 'Intrant poulailler',
  champs: [
    { cle: 'code_intrant', libelle: 'Code intrant', type: 'texte', obligatoire: true, court: true, ...code('PRV-PMR-') },
    { cle: 'designation', libelle: 'Aliment ou produit', type: 'texte', obligatoire: true, court: false },
    {
      cle: 'categorie',
      libelle: 'Famille intrant',
      type: 'select',
      obligatoire: true,
      court: true,
      options: [
        'Provende démarrage poussins',
        'Provende croissance & finition',
        'Provende ponte & calcium',
        'Vaccins, Anti-stress & Vitamines',
        'Alvéoles vides, Copeaux & Gaz',
      ],
    },
    { cle: 'stock_actuel', libelle: 'Qté en stock', type: 'entier', obligatoire: true, court: true },
    { cle: 'seuil_alerte', libelle: 'Seuil alerte', type: 'entier', obligatoire: true, court: true },
    { cle: 'prix_unitaire', libelle: 'Prix achat unit.', type: 'montant', obligatoire: true, court: true },
    { cle: 'valeur_stock', libelle: 'Valeur stock', type: 'calcule', obligatoire: false, court: true, calcule: valeurStock },
    {
      cle: 'statut',
      libelle: 'Disponibilité',
      type: 'statut',
      obligatoire: true,
      court: true,
      options: ['Disponible', 'Stock bas à racheter', 'Rupture', 'Réservé nouvelle bande'],
    },
    { cle: 'observations', libelle: 'Autonomie jours, péremption & dépôt', type: 'textarea', obligatoire: false, court: false },
  ],
  colonnes: ['code_intrant', 'designation', 'categorie', 'stock_actuel', 'prix_unitaire', 'valeur_stock'],
  triDefaut: { colonne: 'designation', sens: 'asc' },
  indicateurs: [
    { libelle: 'Valeur totale du stock', estMontant: true, formule: (l) => somme(l, valeurStock) },
    {
      libelle: 'Stocks sous seuil / rupture',
      formule: (l) =>
        compte(l, (e) => nombre(e.stock_actuel) <= nombre(e.seuil_alerte) || stockBas(e)),
    },
    { libelle: 'Intrants disponibles', formule: (l) => compte(l, statutParmi('Disponible')) },
    { libelle: 'Total références stock', formule: (l) => l.length },
  ],
  documents: [
    { id: 'inventaire-avicole-a4', nom: 'Inventaire officiel des provendes, vaccins et fournitures avicoles A4', ...A4 },
  ],
  exemples: EXEMPLES.module3,
};

// ---------------------------------------------------------------------------
// Module 4 — customers, hatcheries and suppliers

const MODULE4: DefinitionModule = {
  id: 'module4',
  nom: 'Carnet clients, revendeurs marchés, couvoirs et fournisseurs',
  nomCourt: 'Marchés & Couvoirs',
  icone: 'document',
  table: 'clients_partenaires',
  objetCentral: 'Contact avicole',
  champs: [
    { cle: 'code_contact', libelle: 'Code fiche', type: 'texte', obligatoire: true, court: true, ...code('CLI-PMR-') },
    { cle: 'nom_complet', libelle: 'Nom / Étal / Couvoir', type: 'texte', obligatoire: true, court: false },
    {
      cle: 'categorie_contact',
      libelle: 'Rôle partenaire',
      type: 'select',
      obligatoire: true,
      court: true,
      options: [
        'Revendeur / Grossiste marché',
        'Rôtisserie, Maquis ou Hôtel',
        'Supermarché & Boulangerie',
        'Couvoir poussins & Provenderie',
        'Vétérinaire avicole',
      ],
    },
    { cle: 'telephone', libelle: 'Téléphone / WhatsApp', type: 'texte', obligatoire: true, court: true },
    { cle: 'marche_quartier', libelle: 'Marché / Zone', type: 'texte', obligatoire: true, court: true },
    { cle: 'conditions_info', libelle: 'Volume / Conditions', type: 'texte', obligatoire: false, court: true },
    {
      cle: 'statut',
      libelle: 'Statut',
      type: 'statut',
      obligatoire: true,
      court: true,
      options: ['Client fidèle marché', 'Grossiste régulier', 'Couvoir / Fournisseur', 'Vétérinaire partenaire'],
    },
    {
      cle: 'observations',
      libelle: 'Jours livraison, calibres souhaités & historique',
      type: 'textarea',
      obligatoire: false,
      court: false,
    },
  ],
  colonnes: ['code_contact', 'nom_complet', 'categorie_contact', 'telephone', 'marche_quartier', 'statut'],
  triDefaut: { colonne: 'nom_complet', sens: 'asc' },
  indicateurs: [
    {
      libelle: 'Clients marchés & grossistes',
      formule: (l) => compte(l, statutParmi('Client fidèle marché', 'Grossiste régulier')),
    },
    {
      libelle: 'Couvoirs & vétérinaires',
      formule: (l) => compte(l, statutParmi('Couvoir / Fournisseur', 'Vétérinaire partenaire')),
    },
    { libelle: 'Total carnet avicole', formule: (l) => l.length },
  ],
  documents: [
    { id: 'carnet-avicole-a4', nom: 'Carnet officiel des revendeurs marchés, couvoirs et vétérinaires A4', ...A4 },
  ],
  exemples: EXEMPLES.module4,
};

// ---------------------------------------------------------------------------
// Module 5 — farm cash book

const MODULE5: DefinitionModule = {
  id: 'module5',
  nom: 'Caisse ferme avicole, poussins, provendes, chauffage et bénéfice',
  nomCourt: 'Caisse & Résultat',
  icone: 'banque',
  table: 'caisse_avicole',
  objetCentral: 'Opération ferme',
  champs: [
    { cle: 'numero_piece', libelle: 'N° pièce caisse', type: 'texte', obligatoire: true, court: true, ...code('CAI-PMR-') },
    { cle: 'date_operation', libelle: 'Date opération', type: 'date', obligatoire: true, court: true, auto: dateDuJour },
    {
      cle: 'type_operation',
      libelle: 'Type opération',
      type: 'select',
      obligatoire: true,
      court: true,
      options: [
        'Vente poulets de chair',
        'Vente alvéoles œufs & réforme',
        "Achat poussins d'un jour",
        'Achat provendes & maïs',
        'Vaccins, soins & désinfection',
        'Chauffage, électricité, copeaux & salaires',
      ],
    },
    { cle: 'libelle_operation', libelle: 'Motif & bon', type: 'texte', obligatoire: true, court: false },
    { cle: 'mode_paiement', libelle: 'Mode paiement', type: 'select', obligatoire: true, court: true, options: MODES_PAIEMENT },
    { cle: 'montant_entree', libelle: 'Entrée caisse', type: 'montant', obligatoire: true, court: true, zeroSiVide: true },
    { cle: 'montant_sortie', libelle: 'Sortie / Charge', type: 'montant', obligatoire: true, court: true, zeroSiVide: true },
    {
      cle: 'statut',
      libelle: 'Validation',
      type: 'statut',
      obligatoire: true,
      court: true,
      options: ['Validé', 'À pointer', 'Justificatif en attente'],
    },
    { cle: 'observations', libelle: 'N° bande, facture ou reçu', type: 'textarea', obligatoire: false, court: false },
  ],
  colonnes: ['numero_piece', 'date_operation', 'type_operation', 'libelle_operation', 'montant_entree', 'montant_sortie'],
  triDefaut: { colonne: 'date_operation', sens: 'desc' },
  indicateurs: [
    {
      libelle: 'Total recettes avicoles',
      estMontant: true,
      formule: (l) => somme(l.filter(nonAnnulee), (e) => nombre(e.montant_entree)),
    },
    {
      libelle: 'Poussins, provendes & charges',
      estMontant: true,
      formule: (l) => somme(l.filter(nonAnnulee), (e) => nombre(e.montant_sortie)),
    },
    {
      libelle: 'Bénéfice net ferme',
      estMontant: true,
      formule: (l) => somme(l.filter(nonAnnulee), (e) => nombre(e.montant_entree) - nombre(e.montant_sortie)),
    },
    { libelle: 'Opérations validées', formule: (l) => compte(l, statutParmi('Validé')) },
  ],
  documents: [
    { id: 'journal-caisse-avicole-a4', nom: 'Journal de caisse ferme avicole, charges par bande et bénéfice net A4', ...A4 },
  ],
  exemples: EXEMPLES.module5,
};

// ---------------------------------------------------------------------------
// Catalogue

/** The five modules, in navigation order. */
export const MODULES: readonly DefinitionModule[] = [MODULE1, MODULE2, MODULE3, MODULE4, MODULE5];

export function moduleParId(id: string): DefinitionModule | undefined {
  return MODULES.find((m) => m.id === id);
}

export function moduleParTable(table: string): DefinitionModule | undefined {
  return MODULES.find((m) => m.table === table);
}

/** Title for narrow navigation. */
export function nomCourtModule(module: DefinitionModule): string {
  return module.nomCourt ?? module.nom;
}

/** Record tables, in module order. */
export const TABLES_MODULES: readonly string[] = MODULES.map((m) => m.table);

/** The module's single `statut` field. */
export function champStatut(module: DefinitionModule): DefinitionChamp | undefined {
  return module.champs.find((c) => c.type === 'statut');
}

/** The record with every `calcule` field recomputed from the others. */
export function avecCalcules<T extends ValeursModule>(module: DefinitionModule, enregistrement: T): T {
  const resultat: ValeursModule = { ...enregistrement };
  for (const champ of module.champs) {
    if (champ.type === 'calcule' && champ.calcule) resultat[champ.cle] = champ.calcule(resultat);
  }
  return resultat as T;
}

/** The module's record-code field (the field whose `auto` draws a code), if any. */
export function champCode(module: DefinitionModule): DefinitionChamp | undefined {
  return module.champs.find((c) => c.prefixeCode !== undefined);
}

/** The `cleCode` keys of the codes the records hold in the module's code field. */
export function codesDe(module: DefinitionModule, enregistrements: Iterable<Readonly<Record<string, unknown>>>): Set<string> {
  const pris = new Set<string>();
  const champ = champCode(module);
  if (champ === undefined) return pris;
  for (const e of enregistrements) {
    const v = e[champ.cle];
    if (typeof v === 'string' && v.trim() !== '') pris.add(cleCode(v));
    else if (typeof v === 'number') pris.add(cleCode(String(v)));
  }
  return pris;
}

/**
 * An example as it will be written: its own code when no record of the
 * module holds it, else a fresh one (an example's fixed code may already be
 * on a record imported from an earlier export of the examples). The code
 * written is added to `pris`.
 */
export function exempleACodeLibre(module: DefinitionModule, exemple: ValeursModule, pris: Set<string>, maintenant: Date): ValeursModule {
  const champ = champCode(module);
  if (champ?.prefixeCode === undefined) return exemple;
  const v = exemple[champ.cle];
  const code = typeof v === 'string' && v.trim() !== '' && !pris.has(cleCode(v)) ? v : codeLibre(champ.prefixeCode, maintenant, pris);
  pris.add(cleCode(code));
  return code === v ? exemple : { ...exemple, [champ.cle]: code };
}

/**
 * Defaults of a new record: `auto` values (a code not in `pris`), first
 * option of lists, "" elsewhere, computed fields computed.
 */
export function nouvelEnregistrement(
  module: DefinitionModule,
  maintenant: Date = new Date(),
  pris: ReadonlySet<string> = new Set(),
): ValeursModule {
  const valeurs: ValeursModule = {};
  for (const champ of module.champs) {
    if (champ.auto) valeurs[champ.cle] = champ.auto(maintenant, pris);
    else if ((champ.type === 'select' || champ.type === 'statut') && champ.options?.[0] !== undefined)
      valeurs[champ.cle] = champ.options[0];
    else if (champ.type === 'date') valeurs[champ.cle] = aujourdhui(maintenant);
    else valeurs[champ.cle] = '';
  }
  return avecCalcules(module, valeurs);
}
