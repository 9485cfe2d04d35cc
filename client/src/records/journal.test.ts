// @vitest-environment node
import { createHash } from 'node:crypto';
import { describe, expect, it } from 'vitest';
import type { BaseKestor, EntreeJournal } from './db';
import { ajouterEntreeJournal, lireDernieresEntrees, verifierJournal } from './journal';
import { sauverEnregistrement } from './store';
import { baseDeTest, DEBUT_MS } from './testBase';

const ZEROS = '0'.repeat(64);

function sha256Independant(texte: string): string {
  return createHash('sha256').update(texte, 'utf8').digest('hex');
}

async function entreesParHorodatage(b: Awaited<ReturnType<typeof baseDeTest>>): Promise<EntreeJournal[]> {
  return b.ctx.db.journal.orderBy('horodatage').toArray();
}

describe('hash chain', () => {
  it('hashes the first entry of a new database over 64 zeros and its five fields', async () => {
    const b = await baseDeTest();
    const fiche = await sauverEnregistrement(b.ctx, 'ventes_avicoles', { nom_client: 'Étal' }, 'proprietaire');
    const [premiere] = await entreesParHorodatage(b);
    expect(premiere).toMatchObject({
      horodatage: '2026-11-28T05:30:00.000Z',
      utilisateur: 'proprietaire',
      action: 'CREATION',
      cible: `ventes_avicoles:${fiche.id}`,
      details: 'version=1',
      hash_precedent: ZEROS,
    });
    expect(premiere?.hash_courant).toBe(
      sha256Independant(`${ZEROS}|2026-11-28T05:30:00.000Z|proprietaire|CREATION|ventes_avicoles:${fiche.id}|version=1`),
    );
  });

  it('hashes the UTF-8 bytes of non-ASCII text and chains the next entry to the previous hash', async () => {
    const b = await baseDeTest();
    const premiere = await ajouterEntreeJournal(b.ctx, 'proprietaire', 'MAJ_PARAMETRES', 'structure', 'Ferme Avicole Œuf d’Or');
    const seconde = await ajouterEntreeJournal(b.ctx, 'collab_wifi', 'INVITATION_VALIDEE', '123456', '15min_ok');
    expect(premiere.hash_courant).toBe(
      sha256Independant(`${ZEROS}|${premiere.horodatage}|proprietaire|MAJ_PARAMETRES|structure|Ferme Avicole Œuf d’Or`),
    );
    expect(seconde.hash_precedent).toBe(premiere.hash_courant);
    expect(seconde.hash_courant).toBe(
      sha256Independant(`${premiere.hash_courant}|${seconde.horodatage}|collab_wifi|INVITATION_VALIDEE|123456|15min_ok`),
    );
  });

  it('writes "proprietaire" when the acting account is unknown', async () => {
    const b = await baseDeTest();
    expect((await ajouterEntreeJournal(b.ctx, '', 'ARRET_WIFI_LOCAL', 'serveur_lan', 'arrete')).utilisateur).toBe('proprietaire');
  });
});

describe('verification', () => {
  it('finds a new database intact with 0 entries', async () => {
    const b = await baseDeTest();
    expect(await verifierJournal(b.ctx.db)).toEqual({ intact: true, total: 0 });
  });

  type Alteration = (db: BaseKestor, entrees: EntreeJournal[]) => Promise<unknown>;
  const modifier =
    (i: number, changement: Partial<EntreeJournal>): Alteration =>
    (db, e) =>
      db.journal.update(e[i]?.id ?? '', changement);
  const retirer =
    (i: number): Alteration =>
    (db, e) =>
      db.journal.delete(e[i]?.id ?? '');

  it.each<[string, Alteration, number]>([
    ['details of entry 0 edited', modifier(0, { details: 'version=9' }), 0],
    ['hash_precedent of entry 1 edited', modifier(1, { hash_precedent: '1'.repeat(64) }), 1],
    ['user of the last entry edited', modifier(2, { utilisateur: 'intrus' }), 2],
    ['entry 1 removed', retirer(1), 1],
    ['entry 0 removed', retirer(0), 0],
  ])('reports the first anomaly: %s', async (_cas, alterer, index) => {
    const b = await baseDeTest();
    for (let i = 0; i < 3; i += 1) await sauverEnregistrement(b.ctx, 'stocks_avicoles', { designation: `Sac ${i}` }, 'proprietaire');
    expect(await verifierJournal(b.ctx.db)).toEqual({ intact: true, total: 3 });

    await alterer(b.ctx.db, await entreesParHorodatage(b));
    const total = await b.ctx.db.journal.count();
    expect(await verifierJournal(b.ctx.db)).toEqual({ intact: false, total, anomalieIndex: index });
  });

  it('finds an entry inserted with a valid hash of its own but a foreign predecessor', async () => {
    const b = await baseDeTest();
    await ajouterEntreeJournal(b.ctx, 'proprietaire', 'INITIALISATION', 'appareil_maitre', 'Ferme');
    b.horloge.ms += 60_000;
    await ajouterEntreeJournal(b.ctx, 'proprietaire', 'MAJ_PARAMETRES', 'structure', 'Ferme');
    const [premiere] = await entreesParHorodatage(b);
    // A forged entry between the two, chained to the first: the second no longer follows it.
    const horodatage = new Date(DEBUT_MS + 30_000).toISOString();
    const champs = { hash_precedent: premiere?.hash_courant ?? '', horodatage, utilisateur: 'x', action: 'CREATION', cible: 'c', details: 'd' };
    const hash = sha256Independant(Object.values(champs).join('|'));
    await b.ctx.db.journal.add({ id: 'faux', ...champs, hash_courant: hash });
    expect(await verifierJournal(b.ctx.db)).toEqual({ intact: false, total: 3, anomalieIndex: 2 });
  });
});

describe('serialised appends and strictly increasing time stamps', () => {
  it('keeps 200 saves started together intact while the clock stands still', async () => {
    const b = await baseDeTest();
    await Promise.all(
      Array.from({ length: 200 }, (_, i) =>
        sauverEnregistrement(b.ctx, 'caisse_avicole', { libelle_operation: `Op ${i}` }, 'proprietaire'),
      ),
    );
    expect(await verifierJournal(b.ctx.db)).toEqual({ intact: true, total: 200 });
    const entrees = await entreesParHorodatage(b);
    expect(new Set(entrees.map((e) => e.hash_precedent)).size).toBe(200);
    expect(entrees[0]?.horodatage).toBe('2026-11-28T05:30:00.000Z');
    expect(entrees[199]?.horodatage).toBe('2026-11-28T05:30:00.199Z');
  });

  it('chains appends outside a record transaction, mixed with saves, to distinct predecessors', async () => {
    const b = await baseDeTest();
    await Promise.all([
      ...Array.from({ length: 30 }, (_, i) => ajouterEntreeJournal(b.ctx, 'proprietaire', 'AJOUT_COLLABORATEUR', `c${i}`, 'operateur')),
      ...Array.from({ length: 20 }, (_, i) => sauverEnregistrement(b.ctx, 'bandes_poulailler', { designation: `B${i}` }, 'proprietaire')),
    ]);
    expect(await verifierJournal(b.ctx.db)).toEqual({ intact: true, total: 50 });
    const entrees = await entreesParHorodatage(b);
    expect(new Set(entrees.map((e) => e.horodatage)).size).toBe(50);
  });

  it("joins a caller's transaction, so the entry is undone with it", async () => {
    const b = await baseDeTest();
    const db = b.ctx.db;
    const echec = db.transaction('rw', [db.parametres, db.journal], async () => {
      await db.parametres.put({ cle: 'structure', valeur: { nomOrganisme: 'Ferme' } });
      await ajouterEntreeJournal(b.ctx, 'proprietaire', 'MAJ_PARAMETRES', 'structure', 'Ferme');
      throw new Error('annulé');
    });
    await expect(echec).rejects.toThrow('annulé');
    expect(await db.journal.count()).toBe(0);
    expect(await db.parametres.count()).toBe(0);
  });

  it.each([
    ['the clock has not moved', 0, '2026-11-28T05:30:00.001Z'],
    ['the clock went back an hour', -3_600_000, '2026-11-28T05:30:00.001Z'],
    ['the clock moved on', 2_500, '2026-11-28T05:30:02.500Z'],
  ])('stamps the next entry after the last one when %s', async (_cas, decalage, attendu) => {
    const b = await baseDeTest();
    await ajouterEntreeJournal(b.ctx, 'proprietaire', 'INITIALISATION', 'appareil_maitre', 'Ferme');
    b.horloge.ms += decalage;
    const suivante = await ajouterEntreeJournal(b.ctx, 'proprietaire', 'MAJ_PARAMETRES', 'structure', 'Ferme');
    expect(suivante.horodatage).toBe(attendu);
    expect(await verifierJournal(b.ctx.db)).toEqual({ intact: true, total: 2 });
  });
});

describe('latest entries', () => {
  it('returns the n most recent, newest first', async () => {
    const b = await baseDeTest();
    for (let i = 0; i < 5; i += 1) {
      b.horloge.ms += 1000;
      await ajouterEntreeJournal(b.ctx, 'proprietaire', 'AJOUT_COLLABORATEUR', `c${i}`, 'lecteur');
    }
    expect((await lireDernieresEntrees(b.ctx.db, 3)).map((e) => e.cible)).toEqual(['c4', 'c3', 'c2']);
    expect(await lireDernieresEntrees(b.ctx.db)).toHaveLength(5);
  });
});
