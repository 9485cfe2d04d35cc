// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { uuidV4 } from './contexte';
import { NOM_BASE, tableModule, type BaseKestor } from './db';
import { verifierJournal } from './journal';
import {
  appliquerTombstones,
  chargerExemples,
  effacerExemples,
  fusionnerTombstones,
  lireTable,
  lireTombstones,
  remplacerTablesModules,
  sauverEnregistrement,
  supprimerEnregistrements,
  type Tombstone,
} from './store';
import { baseDeTest, type BaseDeTest } from './testBase';

const VENTES = 'ventes_avicoles';
const T0 = '2026-11-28T05:30:00.000Z';

async function journal(b: BaseDeTest): Promise<string[]> {
  const entrees = await b.ctx.db.journal.orderBy('horodatage').toArray();
  return entrees.map((e) => `${e.action} ${e.cible} ${e.details}`);
}

async function poserTombstones(b: BaseDeTest, liste: unknown): Promise<void> {
  await b.ctx.db.meta.put({ cle: 'tombstones_sync', valeur: liste });
}

/** Every store and index as IndexedDB itself reports them. */
function schemaReel(db: BaseKestor): Record<string, string> {
  const idb = db.backendDB();
  const noms = [...idb.objectStoreNames];
  const tx = idb.transaction(noms, 'readonly');
  return Object.fromEntries(
    noms.map((nom) => {
      const store = tx.objectStore(nom);
      return [nom, [String(store.keyPath), ...[...store.indexNames].sort()].join(' ')];
    }),
  );
}

describe('database', () => {
  it('declares exactly the stores, keys and indexes kept on users’ devices', async () => {
    const b = await baseDeTest();
    expect(NOM_BASE).toBe('kestor_com_kestor_plumora_app');
    expect(b.ctx.db.backendDB().version).toBe(1);
    expect(schemaReel(b.ctx.db)).toEqual({
      comptes: 'id actif identifiant role',
      parametres: 'cle',
      journal: 'id action cible horodatage',
      meta: 'cle',
      formation: 'id apprenant_id etat module_id',
      ventes_avicoles: 'id categorie_vente cree_le date_vente est_exemple est_formation nom_client numero_bon',
      bandes_poulailler: 'id code_bande cree_le designation effectif_actuel est_exemple est_formation type_bande',
      stocks_avicoles: 'id categorie code_intrant cree_le designation est_exemple est_formation stock_actuel',
      clients_partenaires: 'id categorie_contact code_contact cree_le est_exemple est_formation nom_complet telephone',
      caisse_avicole: 'id cree_le date_operation est_exemple est_formation libelle_operation numero_piece type_operation',
    });
  });

  it('makes UUID v4 texts from random values', () => {
    const ids = Array.from({ length: 50 }, uuidV4);
    for (const id of ids) expect(id).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
    expect(new Set(ids).size).toBe(50);
  });
});

describe('save record', () => {
  it('creates version 1 with new ids and journals CREATION', async () => {
    const b = await baseDeTest();
    const fiche = await sauverEnregistrement(b.ctx, VENTES, { nom_client: 'Étal', quantite: 3 }, 'proprietaire');
    expect(fiche).toEqual({
      nom_client: 'Étal',
      quantite: 3,
      id: '00000000-0000-4000-8000-000000000001',
      op_uuid: '00000000-0000-4000-8000-000000000002',
      version_enregistrement: 1,
      cree_le: T0,
      modifie_le: T0,
      est_exemple: false,
      est_formation: false,
    });
    expect(await tableModule(b.ctx.db, VENTES).get(fiche.id)).toEqual(fiche);
    expect(await journal(b)).toEqual([`CREATION ${VENTES}:${fiche.id} version=1`]);
  });

  it('raises the version of an existing record, keeps cree_le and unnamed fields, ignores given system fields', async () => {
    const b = await baseDeTest();
    await sauverEnregistrement(b.ctx, VENTES, { id: 'v1', nom_client: 'Étal', quantite: 3, observations: 'x' }, 'proprietaire');
    b.horloge.ms += 60_000;
    const fiche = await sauverEnregistrement(
      b.ctx,
      VENTES,
      { id: 'v1', quantite: 5, observations: '', version_enregistrement: 40, cree_le: '2000-01-01T00:00:00.000Z' },
      'gestionnaire-1',
    );
    expect(fiche).toMatchObject({
      nom_client: 'Étal',
      quantite: 5,
      observations: '',
      version_enregistrement: 2,
      cree_le: T0,
      modifie_le: '2026-11-28T05:31:00.000Z',
    });
    expect(await journal(b)).toEqual([`CREATION ${VENTES}:v1 version=1`, `MODIFICATION ${VENTES}:v1 version=2`]);
  });

  it('applies a replayed operation once', async () => {
    const b = await baseDeTest();
    const mutation = { id: 'r1', op_uuid: 'op-lan-1', nom_client: 'Rôtisserie' };
    const premiere = await sauverEnregistrement(b.ctx, VENTES, mutation, 'collab_wifi');
    b.horloge.ms += 1000;
    const rejouee = await sauverEnregistrement(b.ctx, VENTES, { ...mutation, nom_client: 'autre' }, 'collab_wifi');
    expect(rejouee).toEqual(premiere);
    expect(await tableModule(b.ctx.db, VENTES).get('r1')).toMatchObject({ version_enregistrement: 1, nom_client: 'Rôtisserie' });
    expect(await b.ctx.db.journal.count()).toBe(1);
  });

  it.each([
    ['a normal save removes the tombstone and journals', false, [{ table: 'stocks_avicoles', id: 'a' }], 1],
    ['a training save leaves both alone', true, [{ table: VENTES, id: 'a' }, { table: 'stocks_avicoles', id: 'a' }], 0],
  ])('%s', async (_cas, formation, restants, entrees) => {
    const b = await baseDeTest();
    const tombstones = [
      { table: VENTES, id: 'a', deleted_at: T0, deleted_by: 'p' },
      { table: 'stocks_avicoles', id: 'a', deleted_at: T0, deleted_by: 'p' },
    ];
    await poserTombstones(b, tombstones);
    const fiche = await sauverEnregistrement(b.ctx, VENTES, { id: 'a' }, 'proprietaire', formation);
    expect(fiche.est_formation).toBe(formation);
    expect((await lireTombstones(b.ctx)).map(({ table, id }) => ({ table, id }))).toEqual(restants);
    expect(await b.ctx.db.journal.count()).toBe(entrees);
  });

  it.each([
    ['an unknown table', () => ['comptes', {}], 'Table de module inconnue : comptes'],
    ['an id that is not text', () => [VENTES, { id: 42 }], 'Champ id invalide : texte attendu.'],
  ])('refuses %s with a French error and writes nothing', async (_cas, args, message) => {
    const b = await baseDeTest();
    const [table, donnees] = args() as [string, Record<string, never>];
    await expect(sauverEnregistrement(b.ctx, table, donnees, 'proprietaire')).rejects.toThrow(message);
    expect(await b.ctx.db.journal.count()).toBe(0);
  });
});

describe('delete records', () => {
  it('deletes the existing ids, leaves one tombstone per id given and journals the count', async () => {
    const b = await baseDeTest();
    await sauverEnregistrement(b.ctx, VENTES, { id: 'a' }, 'proprietaire');
    b.horloge.ms += 1000;
    expect(await supprimerEnregistrements(b.ctx, VENTES, ['a', 'b'], 'gestionnaire-1')).toBe(2);
    expect(await lireTable(b.ctx, VENTES)).toEqual([]);
    const quand = '2026-11-28T05:30:01.000Z';
    expect(await lireTombstones(b.ctx)).toEqual([
      { table: VENTES, id: 'a', deleted_at: quand, deleted_by: 'gestionnaire-1' },
      { table: VENTES, id: 'b', deleted_at: quand, deleted_by: 'gestionnaire-1' },
    ]);
    expect((await journal(b)).at(-1)).toBe(`SUPPRESSION_GROUPEE ${VENTES} nb=2`);
  });

  it('does nothing for an empty list', async () => {
    const b = await baseDeTest();
    expect(await supprimerEnregistrements(b.ctx, VENTES, [], 'proprietaire')).toBe(0);
    expect(await b.ctx.db.journal.count()).toBe(0);
    expect(await b.ctx.db.meta.count()).toBe(0);
  });

  it('keeps the place of a pair deleted again and the last 2000 tombstones', async () => {
    const b = await baseDeTest();
    const ids = Array.from({ length: 2000 }, (_, i) => `t${i}`);
    await supprimerEnregistrements(b.ctx, VENTES, ids, 'proprietaire');
    b.horloge.ms += 1000;
    await supprimerEnregistrements(b.ctx, VENTES, ['t5'], 'gestionnaire-1');
    let liste = await lireTombstones(b.ctx);
    expect(liste).toHaveLength(2000);
    expect(liste[5]).toEqual({ table: VENTES, id: 't5', deleted_at: '2026-11-28T05:30:01.000Z', deleted_by: 'gestionnaire-1' });

    await supprimerEnregistrements(b.ctx, 'caisse_avicole', ['nouveau'], 'proprietaire');
    liste = await lireTombstones(b.ctx);
    expect(liste).toHaveLength(2000);
    expect(liste[0]?.id).toBe('t1');
    expect(liste.at(-1)).toMatchObject({ table: 'caisse_avicole', id: 'nouveau' });
  });
});

describe('a transaction that fails part-way', () => {
  // The journal entry is the last write of both operations: making it fail
  // proves that the record and tombstone writes before it are undone.
  function journalEnPanne(b: BaseDeTest): void {
    b.ctx.db.journal.hook('creating', () => {
      throw new Error('Espace de stockage plein');
    });
  }

  it.each([
    ['save', (b: BaseDeTest) => sauverEnregistrement(b.ctx, VENTES, { id: 'a', nom_client: 'nouveau' }, 'proprietaire')],
    ['delete', (b: BaseDeTest) => supprimerEnregistrements(b.ctx, VENTES, ['b', 'c'], 'proprietaire')],
  ])('%s leaves no record, tombstone or journal change', async (_cas, operation) => {
    const b = await baseDeTest();
    await sauverEnregistrement(b.ctx, VENTES, { id: 'b', nom_client: 'gardé' }, 'proprietaire');
    await poserTombstones(b, [{ table: VENTES, id: 'a', deleted_at: T0, deleted_by: 'p' }]);
    const avant = { fiches: await lireTable(b.ctx, VENTES), tombstones: await lireTombstones(b.ctx), journal: await journal(b) };

    journalEnPanne(b);
    await expect(operation(b)).rejects.toThrow('Espace de stockage plein');

    expect({ fiches: await lireTable(b.ctx, VENTES), tombstones: await lireTombstones(b.ctx), journal: await journal(b) }).toEqual(avant);
  });
});

describe('tombstones from elsewhere', () => {
  const tombe = (table: string, id: string, deleted_by = 'distant'): Tombstone => ({ table, id, deleted_at: T0, deleted_by });

  it.each([
    ['absent', undefined],
    ['not a list', { pas: 'une liste' }],
  ])('reads an empty list when the stored value is %s', async (_cas, valeur) => {
    const b = await baseDeTest();
    if (valeur !== undefined) await poserTombstones(b, valeur);
    expect(await lireTombstones(b.ctx)).toEqual([]);
  });

  it('merges by (table, id), a known pair keeping its place', async () => {
    const b = await baseDeTest();
    await poserTombstones(b, [tombe(VENTES, 'a', 'local'), tombe(VENTES, 'b', 'local')]);
    const liste = await fusionnerTombstones(b.ctx, [tombe('caisse_avicole', 'a'), tombe(VENTES, 'a')]);
    expect(liste).toEqual([tombe(VENTES, 'a'), tombe(VENTES, 'b', 'local'), tombe('caisse_avicole', 'a')]);
    expect(await lireTombstones(b.ctx)).toEqual(liste);
  });

  it('deletes the local records named, keeps every tombstone and journals only real deletions', async () => {
    const b = await baseDeTest();
    await sauverEnregistrement(b.ctx, VENTES, { id: 'a' }, 'proprietaire');
    await sauverEnregistrement(b.ctx, 'caisse_avicole', { id: 'c' }, 'proprietaire');
    const recues = [tombe(VENTES, 'a'), tombe(VENTES, 'absent'), tombe('table_inconnue', 'c'), tombe('caisse_avicole', '')];

    expect(await appliquerTombstones(b.ctx, recues, 'proprietaire')).toEqual({ supprimes: 1, ecartees: [] });
    expect(await lireTable(b.ctx, VENTES)).toEqual([]);
    expect(await lireTable(b.ctx, 'caisse_avicole')).toHaveLength(1);
    expect(await lireTombstones(b.ctx)).toEqual(recues);
    expect((await journal(b)).at(-1)).toBe('SYNC_TOMBSTONES sync_locale nb=1');

    expect((await appliquerTombstones(b.ctx, [tombe(VENTES, 'a')], 'proprietaire')).supprimes).toBe(0);
    expect(await b.ctx.db.journal.count()).toBe(3);
  });
});

describe('examples', () => {
  it('loads the 15 examples once, with their computed fields, and journals each load', async () => {
    const b = await baseDeTest();
    expect(await chargerExemples(b.ctx, 'proprietaire')).toBe(15);
    b.horloge.ms += 1000;
    expect(await chargerExemples(b.ctx, 'proprietaire')).toBe(0);

    const ventes = await lireTable(b.ctx, VENTES);
    expect(ventes.map((v) => [v.id, v.montant_total, v.reste_a_payer])).toEqual([
      ['ex-module1-1', 252000, 0],
      ['ex-module1-2', 121500, 41500],
      ['ex-module1-3', 168000, 0],
    ]);
    expect(ventes[1]).toMatchObject({
      numero_bon: 'PMR-VT-002',
      op_uuid: 'op-ex-module1-2',
      version_enregistrement: 1,
      cree_le: T0,
      modifie_le: T0,
      est_exemple: true,
      est_formation: false,
    });
    expect((await lireTable(b.ctx, 'stocks_avicoles')).map((s) => s.valeur_stock)).toEqual([22 * 21500, 6 * 20500, 12 * 6500]);
    expect(await journal(b)).toEqual(['GENERATION_EXEMPLES tous_modules nb=15', 'GENERATION_EXEMPLES tous_modules nb=0']);
    expect(await lireTombstones(b.ctx)).toEqual([]);
  });

  it('clears only the records still flagged as examples, without tombstones', async () => {
    const b = await baseDeTest();
    await chargerExemples(b.ctx, 'proprietaire');
    await sauverEnregistrement(b.ctx, 'bandes_poulailler', { id: 'ex-module2-3', effectif_actuel: 590, est_exemple: false }, 'proprietaire');
    await sauverEnregistrement(b.ctx, 'bandes_poulailler', { id: 'propre' }, 'proprietaire');
    // Flagged elsewhere (a package's merge writes records as they come): not loaded here as an example.
    await tableModule(b.ctx.db, 'bandes_poulailler').put({ id: 'paquet', op_uuid: 'op-p', version_enregistrement: 1, cree_le: T0, modifie_le: T0, est_exemple: true, est_formation: false });

    expect(await effacerExemples(b.ctx, 'proprietaire')).toBe(14);
    expect((await lireTable(b.ctx, 'bandes_poulailler')).map((f) => f.id).sort()).toEqual(['ex-module2-3', 'paquet', 'propre']);
    expect(await lireTombstones(b.ctx)).toEqual([]);
    expect((await journal(b)).at(-1)).toBe('EFFACEMENT_EXEMPLES tous_modules nb=14');

    expect(await effacerExemples(b.ctx, 'proprietaire')).toBe(0);
    expect((await journal(b)).at(-1)).toBe('EFFACEMENT_EXEMPLES tous_modules nb=0');
    expect(await verifierJournal(b.ctx.db)).toEqual({ intact: true, total: 5 });
  });

  it('keeps the examples already written and journals nothing when loading fails part-way', async () => {
    const b = await baseDeTest();
    tableModule(b.ctx.db, 'stocks_avicoles').hook('creating', () => {
      throw new Error('Espace de stockage plein');
    });
    await expect(chargerExemples(b.ctx, 'proprietaire')).rejects.toThrow('Espace de stockage plein');
    expect(await lireTable(b.ctx, VENTES)).toHaveLength(3);
    expect(await lireTable(b.ctx, 'bandes_poulailler')).toHaveLength(3);
    expect(await lireTable(b.ctx, 'stocks_avicoles')).toEqual([]);
    expect(await b.ctx.db.journal.count()).toBe(0);
  });
});

describe('replace module tables', () => {
  /** Every row of every store. */
  function etatComplet(b: BaseDeTest): Promise<unknown[][]> {
    return Promise.all(b.ctx.db.tables.map((t) => t.toArray()));
  }

  async function baseRemplie(b: BaseDeTest): Promise<void> {
    await chargerExemples(b.ctx, 'proprietaire');
    await supprimerEnregistrements(b.ctx, 'caisse_avicole', ['ex-module5-1'], 'proprietaire');
    await b.ctx.db.comptes.put({ id: 'c1', identifiant: 'awa', role: 'operateur' });
    await b.ctx.db.formation.put({ id: 'f1', apprenant_id: 'c1', module_id: 'module1', etat: 'en_cours' });
    await b.ctx.db.parametres.put({ cle: 'structure', valeur: { nomOrganisme: 'Avant' } });
  }

  it('restores the tables present, leaves the others, accounts, training, tombstones and past journal', async () => {
    const b = await baseDeTest();
    await baseRemplie(b);
    const autres = await Promise.all(['bandes_poulailler', 'stocks_avicoles', 'clients_partenaires', 'caisse_avicole'].map((t) => lireTable(b.ctx, t)));
    const avant = {
      comptes: await b.ctx.db.comptes.toArray(),
      formation: await b.ctx.db.formation.toArray(),
      tombstones: await lireTombstones(b.ctx),
      journal: await journal(b),
    };
    const rangee = { id: 'sauv-1', op_uuid: 'op-x', version_enregistrement: 7, cree_le: T0, modifie_le: T0, est_exemple: false, est_formation: false, nom_client: 'Restauré' };
    const structure = { nomOrganisme: 'Ferme restaurée', devise: 'FCFA' };

    const resultat = await remplacerTablesModules(b.ctx, { ventes_avicoles: [rangee], caisse_avicole: 'pas un tableau', structure }, 'proprietaire');

    expect(resultat).toEqual({ tables: 1, lignes: 1, structure });
    expect(await lireTable(b.ctx, VENTES)).toEqual([rangee]);
    expect(await Promise.all(['bandes_poulailler', 'stocks_avicoles', 'clients_partenaires', 'caisse_avicole'].map((t) => lireTable(b.ctx, t)))).toEqual(autres);
    expect(await b.ctx.db.parametres.get('structure')).toEqual({ cle: 'structure', valeur: structure });
    expect({
      comptes: await b.ctx.db.comptes.toArray(),
      formation: await b.ctx.db.formation.toArray(),
      tombstones: await lireTombstones(b.ctx),
      journal: (await journal(b)).slice(0, -1),
    }).toEqual(avant);
    expect((await journal(b)).at(-1)).toBe('RESTAURATION_SAUVEGARDE base_locale tables=1;lignes=1');
  });

  it('counts every table and row and returns no structure when the content has none', async () => {
    const b = await baseDeTest();
    const contenu = { ventes_avicoles: [], bandes_poulailler: [{ id: 'b1' }, { id: 'b2' }], structure: ['pas', 'un objet'] };
    expect(await remplacerTablesModules(b.ctx, contenu, 'proprietaire')).toEqual({ tables: 2, lignes: 2 });
    expect(await b.ctx.db.parametres.get('structure')).toBeUndefined();
  });

  it('leaves the whole database as it was when a later table fails', async () => {
    const b = await baseDeTest();
    await baseRemplie(b);
    const avant = await etatComplet(b);
    const contenu = {
      ventes_avicoles: [{ id: 'remplace' }],
      bandes_poulailler: [{ id: 'b1' }, { designation: 'sans identifiant' }],
      structure: { nomOrganisme: 'Après' },
    };
    await expect(remplacerTablesModules(b.ctx, contenu, 'proprietaire')).rejects.toThrow();
    expect(await etatComplet(b)).toEqual(avant);
  });

  it('refuses content that is not an object', async () => {
    const b = await baseDeTest();
    await expect(remplacerTablesModules(b.ctx, [] as unknown as Record<string, unknown>, 'proprietaire')).rejects.toThrow(
      'Contenu de sauvegarde invalide : objet attendu.',
    );
  });
});
