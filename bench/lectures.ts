// Ways of reading a whole module store, timed in the page that runs them: the
// engine's IndexedDB alone (raw requests), then the record store's own read.
// Each figure comes with the longest gap between two timer ticks meanwhile,
// which bounds the longest task the read left on the main thread.
import { moduleParId } from '../client/src/records/catalogue';
import { creerContexte, type Contexte } from '../client/src/records/contexte';
import { ouvrirBase } from '../client/src/records/db';
import { lireTable, lireTableEntiere } from '../client/src/records/lecture';
import { valeursIndicateurs } from '../client/src/workspace/colonnes';
import { chargerEnregistrements } from '../client/src/workspace/donnees';
import { filtrer, texteRecherche, trier } from '../client/src/workspace/listeVisible';

type Lecture = (db: IDBDatabase, store: string) => Promise<number>;

function demande<T>(r: IDBRequest<T>): Promise<T> {
  return new Promise((ok, ko) => {
    r.onsuccess = () => ok(r.result);
    r.onerror = () => ko(r.error);
  });
}

const lecture = (db: IDBDatabase, store: string) => db.transaction(store, 'readonly').objectStore(store);

const getAll: Lecture = async (db, store) => (await demande(lecture(db, store).getAll())).length;

const count: Lecture = (db, store) => demande(lecture(db, store).count());

const curseur: Lecture = (db, store) =>
  new Promise((ok, ko) => {
    const tout: unknown[] = [];
    const r = lecture(db, store).openCursor();
    r.onerror = () => ko(r.error);
    r.onsuccess = () => {
      const c = r.result;
      if (c === null) ok(tout.length);
      else {
        tout.push(c.value);
        c.continue();
      }
    };
  });

/** `getAll` slices of `taille` records, each starting after the last key of the previous one. */
const tranches =
  (taille: number): Lecture =>
  async (db, store) => {
    const s = lecture(db, store);
    const cle = s.keyPath as string;
    const tout: unknown[] = [];
    let apres: IDBValidKey | undefined;
    for (;;) {
      const plage = apres === undefined ? null : IDBKeyRange.lowerBound(apres, true);
      const valeurs = await demande(s.getAll(plage, taille));
      tout.push(...valeurs);
      if (valeurs.length < taille) return tout.length;
      apres = (valeurs[valeurs.length - 1] as Record<string, IDBValidKey>)[cle];
    }
  };

/** The keys first, then every slice asked for at once (the engine may answer them back to back). */
const tranchesParalleles =
  (taille: number): Lecture =>
  async (db, store) => {
    const s = lecture(db, store);
    const cles = await demande(s.getAllKeys());
    const demandes: Promise<unknown[]>[] = [];
    for (let i = 0; i < cles.length; i += taille) {
      const fin = Math.min(cles.length, i + taille) - 1;
      demandes.push(demande(s.getAll(IDBKeyRange.bound(cles[i], cles[fin]))));
    }
    return (await Promise.all(demandes)).reduce((n, v) => n + v.length, 0);
  };

/**
 * `n` key ranges asked for at once (16, 32, 64 or 256), cut at the leading
 * hexadecimal digits of the UUID ids; the first and last ranges are open, so
 * every key falls in one. No round trip waits for the previous slice.
 */
const plagesHex =
  (n: number): Lecture =>
  async (db, store) => {
    const s = lecture(db, store);
    const chiffres = n <= 16 ? 1 : 2;
    const pas = 16 ** chiffres / n;
    const bornes = Array.from({ length: n - 1 }, (_, i) => ((i + 1) * pas).toString(16).padStart(chiffres, '0'));
    const plages = bornes.map((b, i) => (i === 0 ? IDBKeyRange.upperBound(b, true) : IDBKeyRange.bound(bornes[i - 1]!, b, false, true)));
    plages.push(IDBKeyRange.lowerBound(bornes[bornes.length - 1]!));
    const parties = await Promise.all(plages.map((p) => demande(s.getAll(p))));
    return parties.reduce((total, v) => total + v.length, 0);
  };

/**
 * One slice of `premiere` records first: a small table ends there. A larger
 * one is read on in `n` key ranges asked for at once, above the last key of
 * that slice.
 */
const premiereTranchePuisPlages =
  (premiere: number, n: number): Lecture =>
  async (db, store) => {
    const s = lecture(db, store);
    const debut = await demande(s.getAll(null, premiere));
    if (debut.length < premiere) return debut.length;
    const apres = (debut[debut.length - 1] as Record<string, string>)[s.keyPath as string]!;
    const pas = 256 / n;
    const bornes = Array.from({ length: n - 1 }, (_, i) => ((i + 1) * pas).toString(16).padStart(2, '0')).filter((b) => b > apres);
    const plages = [apres, ...bornes].map((b, i, t) =>
      i === t.length - 1 ? IDBKeyRange.lowerBound(b, i === 0) : IDBKeyRange.bound(b, t[i + 1]!, i === 0, true),
    );
    const parties = await Promise.all(plages.map((p) => demande(s.getAll(p))));
    return parties.reduce((total, v) => total + v.length, debut.length);
  };

/** How the record store read its tables before: Dexie's cursor walk in one transaction. */
async function lectureDexieEach(ctx: Contexte, table: string): Promise<number> {
  const store = ctx.db.table(table);
  return ctx.db.transaction('r', store, async () => {
    const tout: unknown[] = [];
    await store.each((e) => {
      tout.push(e);
    });
    return tout.length;
  });
}

/** The 64 key ranges of `plagesHex`, at most `enVol` of them asked for at a time, in key order. */
const plagesEnVol =
  (enVol: number): Lecture =>
  async (db, store) => {
    const s = lecture(db, store);
    const bornes = Array.from({ length: 63 }, (_, i) => ((i + 1) * 4).toString(16).padStart(2, '0'));
    const plages = bornes.map((b, i) => (i === 0 ? IDBKeyRange.upperBound(b, true) : IDBKeyRange.bound(bornes[i - 1]!, b, false, true)));
    plages.push(IDBKeyRange.lowerBound(bornes[bornes.length - 1]!));
    const parties: Promise<unknown[]>[] = [];
    let suivante = 0;
    const lancer = () => {
      const i = suivante++;
      if (i < plages.length) parties[i] = demande(s.getAll(plages[i]!)).then((v) => (lancer(), v));
    };
    for (let i = 0; i < enVol; i += 1) lancer();
    let total = 0;
    for (let i = 0; i < plages.length; i += 1) total += (await parties[i]!).length;
    return total;
  };

export interface MesureLecture {
  nom: string;
  ms: number[];
  ecartMaxMs: number[];
  lignes: number;
}

/** Times fn while a timer chain measures the longest gap between its ticks. */
async function chronometrer(fn: () => Promise<number>): Promise<{ ms: number; ecartMaxMs: number; lignes: number }> {
  let ecart = 0;
  let dernier = performance.now();
  let actif = true;
  const battre = () => {
    const t = performance.now();
    ecart = Math.max(ecart, t - dernier);
    dernier = t;
    if (actif) setTimeout(battre, 0);
  };
  setTimeout(battre, 0);
  const debut = performance.now();
  const lignes = await fn();
  const ms = performance.now() - debut;
  actif = false;
  return { ms, ecartMaxMs: Math.max(ecart, performance.now() - dernier), lignes };
}

/** Each way, `fois` times in turn, on the module store `table` of the context's database. */
export async function mesurerLectures(ctx: Contexte, table: string, fois: number): Promise<MesureLecture[]> {
  const db = ctx.db.backendDB();
  const facons: [string, () => Promise<number>][] = [
    ['count()', () => count(db, table)],
    ['one getAll', () => getAll(db, table)],
    ['cursor', () => curseur(db, table)],
    ['getAll slices of 250', () => tranches(250)(db, table)],
    ['getAll slices of 2 000', () => tranches(2000)(db, table)],
    ['getAllKeys, then slices of 2 000 at once', () => tranchesParalleles(2000)(db, table)],
    ['16 key ranges at once', () => plagesHex(16)(db, table)],
    ['64 key ranges at once', () => plagesHex(64)(db, table)],
    ['256 key ranges at once', () => plagesHex(256)(db, table)],
    ['500 first, then 64 key ranges at once', () => premiereTranchePuisPlages(500, 64)(db, table)],
    ...[2, 4, 8].map((n): [string, () => Promise<number>] => [`64 key ranges, ${n} at a time`, () => plagesEnVol(n)(db, table)]),
    ['the earlier store read (Dexie each, one transaction)', () => lectureDexieEach(ctx, table)],
    ['the record store read (lireTableEntiere)', async () => (await lireTableEntiere(ctx, table)).length],
  ];
  const mesures = facons.map(([nom]) => ({ nom, ms: [] as number[], ecartMaxMs: [] as number[], lignes: 0 }));
  for (let f = 0; f < fois; f += 1) {
    for (const [i, [, lire]] of facons.entries()) {
      const m = await chronometrer(lire);
      const cible = mesures[i]!;
      cible.ms.push(m.ms);
      cible.ecartMaxMs.push(m.ecartMaxMs);
      cible.lignes = m.lignes;
    }
  }
  return mesures;
}

/**
 * Where a first opening of the sales module spends its time besides the
 * screen's rendering: the table read (nothing kept in memory yet), the
 * screen's list (mode filter, latest change first), the default sort, the
 * indicators, the search texts, then a search and its clearing.
 */
export async function decomposerOuverture(): Promise<Record<string, number>> {
  // A connection of its own: nothing of this table is kept in memory for it yet.
  const ctx = creerContexte(await ouvrirBase());
  const m = moduleParId('module1')!;
  const temps: Record<string, number> = {};
  let t = performance.now();
  const etape = (nom: string) => {
    const maintenant = performance.now();
    temps[nom] = maintenant - t;
    t = maintenant;
  };
  const lus = await lireTable(ctx, m.table);
  etape(`read ${lus.length} records`);
  const liste = await chargerEnregistrements(ctx, m.table, false);
  etape('list of the mode, latest change first');
  const tries = trier(m, liste, 'date_vente', 'desc');
  etape('sort by sale date');
  valeursIndicateurs(m, filtrer(m, tries, '', 'TOUS'), 'FCFA');
  etape('indicators over the whole list');
  for (const e of tries) texteRecherche(e);
  etape('search texts');
  valeursIndicateurs(m, filtrer(m, tries, 'ma', 'TOUS'), 'FCFA');
  etape('search "ma" and its indicators');
  valeursIndicateurs(m, filtrer(m, tries, '', 'TOUS'), 'FCFA');
  etape('search cleared and its indicators');
  ctx.db.close();
  return temps;
}
