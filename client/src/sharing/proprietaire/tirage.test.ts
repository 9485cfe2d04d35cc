// @vitest-environment node
import { IDBKeyRange } from 'fake-indexeddb';
import { describe, expect, it } from 'vitest';
import { creerContexte } from '../../records/contexte';
import { ouvrirBase, tableModule } from '../../records/db';
import { profilDefaut } from '../../records/profil';
import { chargerExemples, effacerExemples, sauverEnregistrement, supprimerEnregistrements } from '../../records/store';
import { baseDeTest, type BaseDeTest } from '../../records/testBase';
import { CLE_INVITATIONS, faireInvitation } from '../equipe/invitations';
import type { MutationTiree, ResultatTirage } from './commandes';
import { construireSnapshotEnMorceaux, TRANCHE_SERIALISATION } from './snapshot';

const construireSnapshot = async (...a: Parameters<typeof construireSnapshotEnMorceaux>) => (await construireSnapshotEnMorceaux(...a)).join('');
import { appliquerLot, garderTirage, lireLot } from './tirage';

const VENTES = 'ventes_avicoles';
const STOCKS = 'stocks_avicoles';

function upsert(table: string, id: string, utilisateur = 'awa', champs: Record<string, unknown> = {}): MutationTiree {
  return { op_uuid: `op-${id}`, type: 'upsert', table, record: { id, op_uuid: `op-${id}`, ...champs }, utilisateur };
}

function tirage(mutations: MutationTiree[], extra: Partial<ResultatTirage> = {}): ResultatTirage {
  return { mutations, comptes_maj: null, invitations_maj: null, ...extra };
}

async function journal(b: BaseDeTest): Promise<string[]> {
  return (await b.ctx.db.journal.orderBy('horodatage').toArray()).map((e) => `${e.utilisateur} ${e.action} ${e.cible}`);
}

describe('applying a pulled batch', () => {
  it('keeps what a failing write left, and applies it first next time', async () => {
    const b = await baseDeTest();
    await garderTirage(b.ctx, tirage([upsert(VENTES, 'v1'), upsert(STOCKS, 's1'), { op_uuid: 'op-d', type: 'delete', table: VENTES, id: 'v0', utilisateur: '' }]));
    // The second write of the batch is refused by the database.
    const refus = () => {
      throw new Error('écriture refusée');
    };
    b.ctx.db.table(STOCKS).hook('creating', refus);
    await expect(appliquerLot(b.ctx)).rejects.toThrow('écriture refusée');
    expect(await b.ctx.db.table(VENTES).get('v1')).toMatchObject({ id: 'v1' });
    expect((await lireLot(b.ctx)).mutations.map((m) => m.op_uuid)).toEqual(['op-s1', 'op-d']);

    b.ctx.db.table(STOCKS).hook('creating').unsubscribe(refus);
    // A new pull arrives meanwhile: it goes after what is left.
    await garderTirage(b.ctx, tirage([upsert(VENTES, 'v2')]));
    expect(await appliquerLot(b.ctx)).toEqual({ appliquees: 3, comptes: false, invitations: false, conflits: [] });
    expect(await b.ctx.db.meta.get('wifi_lot_en_attente')).toBeUndefined();
    expect(await journal(b)).toEqual([
      'awa CREATION ventes_avicoles:v1',
      'awa CREATION stocks_avicoles:s1',
      'collab_wifi SUPPRESSION_GROUPEE ventes_avicoles',
      'awa CREATION ventes_avicoles:v2',
    ]);
  });

  it('survives a reload between pull and apply', async () => {
    const b = await baseDeTest();
    await garderTirage(b.ctx, tirage([upsert(VENTES, 'v1', 'awa', { nom_client: 'Marché' })]));
    b.ctx.db.close();
    const ctx = creerContexte(await ouvrirBase({ indexedDB: b.fabrique, IDBKeyRange }), { maintenant: () => b.horloge.ms });
    expect((await appliquerLot(ctx)).appliquees).toBe(1);
    expect(await ctx.db.table(VENTES).get('v1')).toMatchObject({ nom_client: 'Marché', version_enregistrement: 1 });
  });

  it('applies a replayed upsert once (same op_uuid)', async () => {
    const b = await baseDeTest();
    await garderTirage(b.ctx, tirage([upsert(VENTES, 'v1'), upsert(VENTES, 'v1')]));
    await appliquerLot(b.ctx);
    expect(await b.ctx.db.table(VENTES).get('v1')).toMatchObject({ version_enregistrement: 1 });
  });

  it.each(['comptes', 'meta', 'parametres', 'journal', 'formation', 'inconnue'])(
    'refuses and journals a change aimed at %s',
    async (table) => {
      const b = await baseDeTest();
      const avant = await b.ctx.db.table(table === 'inconnue' ? 'comptes' : table).count();
      await garderTirage(
        b.ctx,
        tirage([
          { op_uuid: 'x', type: 'upsert', table, record: { id: 'pirate', cle: 'pirate', role: 'proprietaire', pin_hash_hex: 'aa' }, utilisateur: 'awa' },
          { op_uuid: 'y', type: 'delete', table, id: 'structure', utilisateur: 'awa' },
        ]),
      );
      expect((await appliquerLot(b.ctx)).appliquees).toBe(0);
      if (table !== 'inconnue' && table !== 'journal') expect(await b.ctx.db.table(table).count()).toBe(avant);
      expect(await journal(b)).toEqual([`awa MUTATION_WIFI_REFUSEE ${table}:pirate`, `awa MUTATION_WIFI_REFUSEE ${table}:structure`]);
    },
  );

  it('takes only the credential fields of returned accounts', async () => {
    const b = await baseDeTest();
    const local = { id: 'c1', identifiant: 'awa', role: 'operateur', actif: false, premier_acces: true, sel_hex: 'aa', pin_hash_hex: 'p0', mot_de_passe_hash_hex: 'm0' };
    const maitre = { id: 'm', identifiant: 'chef', role: 'proprietaire', actif: true, sel_hex: 'bb', pin_hash_hex: 'q0' };
    await b.ctx.db.comptes.bulkPut([local, maitre]);
    await garderTirage(
      b.ctx,
      tirage([], {
        comptes_maj: [
          { ...local, actif: true, role: 'gestionnaire', premier_acces: false, sel_hex: 'cc', pin_hash_hex: 'p1', mot_de_passe_hash_hex: 'm1' },
          { ...maitre, pin_hash_hex: 'connu' },
          { id: 'nouveau', identifiant: 'intrus', role: 'proprietaire', actif: true },
        ],
      }),
    );
    expect((await appliquerLot(b.ctx)).comptes).toBe(true);
    expect(await b.ctx.db.comptes.toArray()).toEqual([
      { ...local, premier_acces: false, sel_hex: 'cc', pin_hash_hex: 'p1', mot_de_passe_hash_hex: 'm1' },
      maitre,
    ]);
  });

  it('merges returned invitations by code', async () => {
    const b = await baseDeTest();
    const demande = { collaborateur_id: 'c1', identifiant: 'awa', nom_complet: 'Awa', telephone_whatsapp: '' };
    const ancienne = faireInvitation(demande, 'http://x', b.horloge.ms, [], () => 111_111);
    const nouvelle = faireInvitation(demande, 'http://x', b.horloge.ms + 5, [], () => 222_222);
    await b.ctx.db.meta.put({ cle: CLE_INVITATIONS, valeur: [nouvelle, ancienne] });
    await garderTirage(b.ctx, tirage([], { invitations_maj: [{ ...ancienne, statut: 'consommee' }] }));
    expect((await appliquerLot(b.ctx)).invitations).toBe(true);
    const liste = (await b.ctx.db.meta.get(CLE_INVITATIONS))?.valeur as { code: string; statut: string }[];
    expect(liste.map((i) => `${i.code} ${i.statut}`)).toEqual(['222222 active', '111111 consommee']);
  });
});

describe('a collaborator’s change as the owner stores it', () => {
  const vente = { numero_bon: 'PMR-VT-0042', nom_client: 'Boutique Kanté', quantite: 2, prix_unitaire: 1000, montant_verse: 500 };

  it.each([
    ['a sale with a made-up total and balance', VENTES, { ...vente, montant_total: 987_654_321, reste_a_payer: 0 }, { montant_total: 2000, reste_a_payer: 1500 }],
    ['a balance below zero', VENTES, { ...vente, montant_verse: 9000, reste_a_payer: -7000 }, { montant_total: 2000, reste_a_payer: 0 }],
    ['a batch margin', 'bandes_poulailler', { cout_revient: 2850, prix_unitaire: 4200, marge_unitaire: 1 }, { marge_unitaire: 1350 }],
    ['a stock value', STOCKS, { stock_actuel: 6, prix_unitaire: 20500, valeur_stock: 'beaucoup' }, { valeur_stock: 123_000 }],
  ])('recomputes the calculated fields: %s', async (_cas, table, champs, attendu) => {
    const b = await baseDeTest();
    await garderTirage(b.ctx, tirage([upsert(table, 'r1', 'awa', champs)]));
    await appliquerLot(b.ctx);
    expect(await b.ctx.db.table(table).get('r1')).toMatchObject(attendu);
  });

  it('recomputes from the stored record and the change together', async () => {
    const b = await baseDeTest();
    await sauverEnregistrement(b.ctx, VENTES, { id: 'v1', ...vente, montant_total: 2000, reste_a_payer: 1500 }, 'chef');
    // Only the quantity and a stale total come back.
    await garderTirage(b.ctx, tirage([{ op_uuid: 'op-2', type: 'upsert', table: VENTES, record: { id: 'v1', op_uuid: 'op-2', quantite: 5, montant_total: 2000 }, utilisateur: 'awa' }]));
    await appliquerLot(b.ctx);
    expect(await b.ctx.db.table(VENTES).get('v1')).toMatchObject({ quantite: 5, montant_total: 5000, reste_a_payer: 4500 });
  });

  it('ignores the examples flag: a real sale marked as an example is not cleared with the examples', async () => {
    const b = await baseDeTest();
    await chargerExemples(b.ctx, 'chef');
    await sauverEnregistrement(b.ctx, VENTES, { id: 'reelle', ...vente, quantite: 100, prix_unitaire: 5000, montant_verse: 500_000 }, 'chef');
    await garderTirage(
      b.ctx,
      tirage([
        // An update of a real sale, a new record and an example's update, each claiming the other flag.
        upsert(VENTES, 'reelle', 'awa', { est_exemple: true }),
        upsert(VENTES, 'nouvelle', 'awa', { ...vente, est_exemple: true }),
        upsert(VENTES, 'ex-module1-2', 'awa', { montant_verse: 121_500, est_exemple: false }),
      ]),
    );
    expect((await appliquerLot(b.ctx)).appliquees).toBe(3);
    const drapeaux = async () => Object.fromEntries((await tableModule(b.ctx.db, VENTES).toArray()).map((e) => [e.id, e.est_exemple]));
    expect(await drapeaux()).toEqual({ 'ex-module1-1': true, 'ex-module1-2': true, 'ex-module1-3': true, reelle: false, nouvelle: false });

    expect(await effacerExemples(b.ctx, 'chef')).toBe(15);
    expect(await drapeaux()).toEqual({ reelle: false, nouvelle: false });
    expect(await b.ctx.db.table(VENTES).get('reelle')).toMatchObject({ montant_total: 500_000 });
  });
});

describe('sharing snapshot', () => {
  it('leaves training records out and gives every invitation its expiry in ms', async () => {
    const b = await baseDeTest();
    await sauverEnregistrement(b.ctx, VENTES, { id: 'reelle', nom_client: 'A' }, 'chef');
    await sauverEnregistrement(b.ctx, VENTES, { id: 'exercice', nom_client: 'B' }, 'chef', true);
    const inv = faireInvitation({ collaborateur_id: 'c', identifiant: 'a', nom_complet: 'A', telephone_whatsapp: '' }, 'http://x', b.horloge.ms, [], () => 5);
    const sansMs: Partial<typeof inv> = { ...inv };
    delete sansMs.expire_le_ms;
    await b.ctx.db.meta.put({ cle: CLE_INVITATIONS, valeur: [sansMs] });
    const enMemoire = { ...profilDefaut(), nomOrganisme: 'Ferme en mémoire' };
    const lire = async () => JSON.parse(await construireSnapshot(b.ctx, { invitations: [], profil: enMemoire })) as Record<string, unknown>;
    const s = await lire();
    expect(Object.keys(s).sort()).toEqual(['app_nom', 'app_version', 'comptes', 'identifiant_paquet', 'invitations', 'structure', 'tables', 'tombstones']);
    const tables = s.tables as Record<string, { id: string }[]>;
    expect(Object.keys(tables)).toHaveLength(5);
    expect(tables[VENTES]?.map((e) => e.id)).toEqual(['reelle']);
    expect(s.invitations).toEqual([inv]);
    expect(s.structure).toEqual(enMemoire);
    // A stored profile wins, laid over the defaults.
    await b.ctx.db.parametres.put({ cle: 'structure', valeur: { nomOrganisme: 'Ferme stockée' } });
    expect((await lire()).structure).toEqual({ ...profilDefaut(), nomOrganisme: 'Ferme stockée' });
  });

  it('serialised in slices, reads exactly as the whole object serialised at once', async () => {
    const b = await baseDeTest();
    // More than two slices in one table, one record in another, the others empty; a tombstone.
    const ventes = Array.from({ length: 2 * TRANCHE_SERIALISATION + 3 }, (_, i) => ({
      id: `v${String(i).padStart(5, '0')}`,
      nom_client: `Client « ${i} » \u00a0"guillemets"`,
      quantite: i,
      absent: undefined,
    }));
    await b.ctx.db.table(VENTES).bulkPut(ventes);
    await sauverEnregistrement(b.ctx, STOCKS, { id: 's1', designation: 'Maïs' }, 'chef');
    await sauverEnregistrement(b.ctx, STOCKS, { id: 's2', designation: 'Son' }, 'chef');
    await supprimerEnregistrements(b.ctx, STOCKS, ['s2'], 'chef');
    const texte = await construireSnapshot(b.ctx, { invitations: [], profil: profilDefaut() });
    const objet = JSON.parse(texte) as { tables: Record<string, unknown[]>; tombstones: unknown[] };
    expect(objet.tables[VENTES]).toHaveLength(ventes.length);
    expect(objet.tombstones).toHaveLength(1);
    expect(texte).toBe(JSON.stringify(objet));

    // After one save, the texts kept for the other records and the new text make the table as stored.
    await sauverEnregistrement(b.ctx, VENTES, { id: 'v00007', nom_client: 'Changé' }, 'chef');
    const apres = await construireSnapshot(b.ctx, { invitations: [], profil: profilDefaut() });
    const tablesApres = (JSON.parse(apres) as typeof objet).tables;
    expect(tablesApres[VENTES]).toEqual(JSON.parse(JSON.stringify(await b.ctx.db.table(VENTES).toArray())));
    expect(tablesApres[VENTES]?.[7]).toMatchObject({ nom_client: 'Changé' });
    expect(apres).toBe(JSON.stringify(JSON.parse(apres)));
  });
});
