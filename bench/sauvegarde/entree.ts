// Bundled into one script for the backup and package benchmark: the real
// backup and package code run against Chromium's own IndexedDB. While each
// operation runs, a 20 ms ticker records the longest stretch the page could
// not answer (the longest gap between ticks) and the peak of the JS heap.
import { exporterPaquet, construirePaquet, importerPaquet } from '../../client/src/backup/paquet';
import { exporterSauvegarde, restaurerSauvegarde } from '../../client/src/backup/sauvegarde';
import { MODULES, type EnregistrementModule } from '../../client/src/records/catalogue';
import { creerContexte, type Contexte } from '../../client/src/records/contexte';
import { ouvrirBase, tableModule } from '../../client/src/records/db';
import { profilDefaut } from '../../client/src/records/profil';

export interface Mesure {
  ms: number;
  /** Longest time the page did not run its ticker, and the step reported last before it ended. */
  blocageMaxMs: number;
  etapeBlocage: string;
  /** First progress report, from the start. */
  premiereProgressionMs: number | null;
  tasMaxMo: number;
  tasAvantMo: number;
  /** Time spent in each reported step, in order. */
  etapes: [string, number][];
  octets: number;
  message: string;
}

const PHRASE = 'phrase de banc 2026';

let ctx: Contexte;
let fichier: Blob | null = null;

function tas(): number {
  const memoire = (performance as Performance & { memory?: { usedJSHeapSize: number } }).memory;
  return memoire === undefined ? 0 : memoire.usedJSHeapSize / 2 ** 20;
}

async function mesurer(
  travail: (progres: (etape: string) => void) => Promise<{ octets: number; message: string }>,
): Promise<Mesure> {
  // What the operation before left behind is collected first (Chromium started with --expose-gc).
  (globalThis as { gc?: () => void }).gc?.();
  await new Promise((r) => setTimeout(r, 200));
  const tasAvantMo = tas();
  let tasMaxMo = tasAvantMo;
  let dernier = performance.now();
  let blocageMaxMs = 0;
  let etape = 'début';
  let etapeBlocage = '';
  const minuterie = setInterval(() => {
    const t = performance.now();
    if (t - dernier > blocageMaxMs) {
      blocageMaxMs = t - dernier;
      etapeBlocage = etape;
    }
    dernier = t;
    tasMaxMo = Math.max(tasMaxMo, tas());
  }, 20);
  const debut = performance.now();
  let premiereProgressionMs: number | null = null;
  const etapes: [string, number][] = [];
  let debutEtape = debut;
  const changerEtape = (e: string) => {
    const t = performance.now();
    const derniere = etapes.at(-1);
    if (derniere !== undefined) derniere[1] += t - debutEtape;
    if (derniere?.[0] !== e) etapes.push([e, 0]);
    debutEtape = t;
  };
  try {
    const { octets, message } = await travail((e) => {
      premiereProgressionMs ??= performance.now() - debut;
      etape = e;
      changerEtape(e);
    });
    changerEtape('fin');
    etapes.pop();
    const ms = performance.now() - debut;
    if (performance.now() - dernier > blocageMaxMs) {
      blocageMaxMs = performance.now() - dernier;
      etapeBlocage = `${etape} (fin)`;
    }
    return { ms, blocageMaxMs, etapeBlocage, premiereProgressionMs, tasMaxMo, tasAvantMo, etapes, octets, message };
  } finally {
    clearInterval(minuterie);
  }
}

function fiche(i: number, prefixe: string, version: number): EnregistrementModule {
  return {
    id: `${prefixe}-${String(i).padStart(6, '0')}`,
    op_uuid: `op-${prefixe}-${i}-${version}`,
    version_enregistrement: version,
    cree_le: '2026-11-28T05:30:00.000Z',
    modifie_le: '2026-11-28T05:30:00.000Z',
    est_exemple: false,
    est_formation: false,
    numero_bon: `PMR-VT-${String(i).padStart(5, '0')}`,
    date_vente: '28/11/2026',
    date_livraison: '28/11/2026',
    nom_client: `Client ${i} — Étal Marché Total (Bacongo)`,
    categorie_vente: 'Poulets de chair vifs',
    conditionnement: 'Par tête vif / plumé',
    quantite: 10 + (i % 50),
    prix_unitaire: 4200,
    montant_total: (10 + (i % 50)) * 4200,
    montant_verse: 42000 + version,
    reste_a_payer: 0,
    mode_paiement: 'Espèces',
    statut: 'Livré & Payé comptant',
    observations: 'Bande B-09 à 43 jours (poids moyen 2,1 kg vif) ; livrés en caisses aérées à 5 h 30, réglés comptant.',
  };
}

/** n records spread evenly over the five module tables (the k-th table holds indexes k·n/5 on), written directly. */
async function semer(c: Contexte, n: number, prefixe: string, version: number, parTable = Math.ceil(n / MODULES.length)): Promise<void> {
  for (const [rang, module] of MODULES.entries()) {
    const lot: EnregistrementModule[] = [];
    const debut = rang * Math.ceil(n / MODULES.length);
    for (let i = debut; i < Math.min(n, debut + parTable); i += 1) lot.push(fiche(i, prefixe, version));
    await tableModule(c.db, module.table).bulkPut(lot);
  }
}

export async function preparer(n: number): Promise<void> {
  ctx = creerContexte(await ouvrirBase());
  await semer(ctx, n, 'fiche', 1);
}

/** Without a host the file is a blob download: the blob is kept for the restore. */
function capturerTelechargement(): void {
  URL.createObjectURL = (objet: Blob | MediaSource) => {
    if (objet instanceof Blob) fichier = objet;
    return 'blob:bench';
  };
  HTMLAnchorElement.prototype.click = () => undefined;
}

export function exporterNavigateur(): Promise<Mesure> {
  capturerTelechargement();
  return mesurer(async (progres) => {
    const r = await exporterSauvegarde(ctx, profilDefaut(), PHRASE, progres);
    return { octets: fichier?.size ?? 0, message: r.message };
  });
}

/**
 * The desktop window's path measured on the page's side: a stand-in host
 * takes each call as the bridge would send it, serialised in one JSON string,
 * and answers at once (the host's own write is not measured here). `octets`
 * is the bridge text of all calls together.
 */
export function exporterHote(): Promise<Mesure> {
  let recus = 0;
  window.kestor = {
    invoke: (cmd: string, args: object) => {
      recus += JSON.stringify({ cmd, args }).length;
      if (cmd === 'debuter_fichier_local') return Promise.resolve('banc');
      if (cmd === 'ajouter_fichier_local' || cmd === 'abandonner_fichier_local') return Promise.resolve(null);
      return Promise.resolve('/bench/Documents/KESTOR Plumora/pmr-sauvegarde.kestor.json');
    },
  };
  return mesurer(async (progres) => {
    try {
      const r = await exporterSauvegarde(ctx, profilDefaut(), PHRASE, progres);
      return { octets: recus, message: r.message };
    } finally {
      delete window.kestor;
    }
  });
}

/**
 * The same through the real host's bridge, when the page was served by the
 * test harness with its bridge: every part crosses loopback HTTP and is
 * written by the host's real commands. The file's size is read from disk by
 * the caller.
 */
export function exporterHoteReel(): Promise<Mesure> {
  if (window.kestor === undefined) throw new Error('pas de pont vers l’hôte sur cette page');
  return mesurer(async (progres) => {
    const r = await exporterSauvegarde(ctx, profilDefaut(), PHRASE, progres);
    return { octets: 0, message: r.message };
  });
}

export async function restaurer(): Promise<Mesure> {
  if (fichier === null) throw new Error('aucune sauvegarde exportée');
  const octets = new Uint8Array(await fichier.arrayBuffer());
  return mesurer(async (progres) => {
    const r = await restaurerSauvegarde(ctx, octets, PHRASE, 'proprietaire', progres);
    return { octets: octets.length, message: r.message };
  });
}

/**
 * A package from another device holding n records: half of them this
 * device's records in a newer version, half new ones; merged into this
 * device's n records.
 */
export async function importerPaquetDistant(n: number): Promise<Mesure> {
  const autre = creerContexte(await ouvrirBase({ nom: 'kestor_bench_autre_appareil' }));
  const moitie = Math.ceil(n / MODULES.length / 2);
  await semer(autre, n, 'fiche', 2, moitie);
  await semer(autre, n, 'autre', 1, moitie);
  const paquet = await construirePaquet(autre, 'appareil-bench');
  const texte = await new Blob(paquet.morceaux).text();
  autre.db.close();
  return mesurer(async (progres) => {
    const r = await importerPaquet(ctx, texte, 'proprietaire', progres);
    return { octets: texte.length, message: r.message };
  });
}

export function exporterPaquetNavigateur(): Promise<Mesure> {
  capturerTelechargement();
  return mesurer(async (progres) => {
    const r = await exporterPaquet(ctx, progres);
    return { octets: fichier?.size ?? 0, message: r.message };
  });
}
