// What LAN sharing costs the owner's page with a large farm: the real
// application through the harness (with its bridge, so the host's real LAN
// server runs on 127.0.0.1), 20 000 sales in the owner's IndexedDB, the sales
// list on screen, and a collaborator played by a plain HTTP client.
//   node bench/partage/partage.mjs [RECORDS] [IDLE_SECONDS] [MUTATIONS]
// Uses the harness of KESTOR_BUILD_DIR (default build-test) without building it.
// The harness carries bridge calls over HTTP, whose bodies the host's HTTP
// code caps at 4 MiB; a snapshot larger than one part (about a million
// characters, some 1 700 records) goes as a deposit of parts, each its own
// call, so 20 000 records pass. The time each part's call took, as Chromium
// saw it, is printed with the figures.
import { chromium } from '@playwright/test';
import { pbkdf2Sync, randomBytes } from 'node:crypto';
import { loadavg } from 'node:os';
import { chromiumLaunch, demarrerHarness, machine, median } from '../support.mjs';

const n = Number(process.argv[2] ?? 5000);
const secondesRepos = Number(process.argv[3] ?? 30);
const nbMutations = Number(process.argv[4] ?? 5);
const BASE = 'kestor_com_kestor_plumora_app';
const charge = () => loadavg().map((l) => l.toFixed(1)).join(' / ');

// Installed once in the page: long tasks (PerformanceObserver) and the longest
// gap between two ticks of a 20 ms timer; the page's own thread decides both.
function installerSonde() {
  const s = { taches: [], dernier: performance.now(), ecartMax: 0, vu: null, cherche: null };
  new PerformanceObserver((l) => {
    for (const e of l.getEntries()) s.taches.push([e.startTime, e.duration]);
  }).observe({ type: 'longtask' });
  setInterval(() => {
    const t = performance.now();
    s.ecartMax = Math.max(s.ecartMax, t - s.dernier);
    s.dernier = t;
  }, 20);
  // When a searched text first shows in the sales list (rows near the viewport only are in the DOM).
  new MutationObserver(() => {
    if (s.cherche === null || s.vu !== null) return;
    const liste = document.querySelector('[data-testid="liste-module1"]');
    if (liste !== null && liste.textContent.includes(s.cherche)) s.vu = Date.now();
  }).observe(document.documentElement, { childList: true, subtree: true, characterData: true });
  window.__sonde = s;
}

/** Resets the probe; `fin` gives the window's long tasks, longest gap and main-thread busy time (CDP TaskDuration). */
async function fenetre(page, cdp) {
  const tache = async () => (await cdp.send('Performance.getMetrics')).metrics.find((m) => m.name === 'TaskDuration').value;
  await page.evaluate(() => {
    const s = window.__sonde;
    s.taches = [];
    s.ecartMax = 0;
    s.dernier = performance.now();
  });
  const t0 = performance.now();
  const occupe0 = await tache();
  return {
    async fin() {
      const occupe = (await tache()) - occupe0;
      const duree = (performance.now() - t0) / 1000;
      const { taches, ecartMax } = await page.evaluate(() => ({ taches: window.__sonde.taches, ecartMax: window.__sonde.ecartMax }));
      return {
        duree,
        part: occupe / duree,
        longues: taches.length,
        plusLongue: Math.max(0, ...taches.map((t) => t[1])),
        ecartMax,
      };
    },
  };
}

const pct = (x) => `${(x * 100).toFixed(2)} %`;
const ms = (x) => `${x.toFixed(0)} ms`;
const decrire = (f) =>
  `busy ${pct(f.part)} of ${f.duree.toFixed(1)} s, ${f.longues} long tasks, longest ${ms(f.plusLongue)}, longest timer gap ${ms(f.ecartMax)}`;

/** Writes `total` sale-shaped records into the owner's module-1 table, straight through IndexedDB. */
function semer({ base, total }) {
  return new Promise((ok, ko) => {
    const o = indexedDB.open(base);
    o.onerror = () => ko(o.error);
    o.onsuccess = () => {
      const tx = o.result.transaction('ventes_avicoles', 'readwrite');
      const store = tx.objectStore('ventes_avicoles');
      for (let i = 0; i < total; i += 1) {
        const q = 10 + (i % 50);
        const jour = String(1 + (i % 28)).padStart(2, '0');
        const mois = String(1 + (i % 12)).padStart(2, '0');
        store.put({
          id: `fiche-${String(i).padStart(6, '0')}`,
          op_uuid: `op-fiche-${i}`,
          version_enregistrement: 1,
          cree_le: '2025-11-28T05:30:00.000Z',
          modifie_le: '2025-11-28T05:30:00.000Z',
          est_exemple: false,
          est_formation: false,
          numero_bon: `PMR-VT-${String(i).padStart(5, '0')}`,
          date_vente: `${jour}/${mois}/2025`,
          date_livraison: `${jour}/${mois}/2025`,
          nom_client: `Client ${i} — Étal Marché Total (Bacongo)`,
          categorie_vente: 'Poulets de chair vifs',
          conditionnement: 'Par tête vif / plumé',
          quantite: q,
          prix_unitaire: 4200,
          montant_total: q * 4200,
          montant_verse: q * 4200,
          reste_a_payer: 0,
          mode_paiement: 'Espèces',
          statut: 'Livré & Payé comptant',
          observations: 'Bande B-09 à 43 jours (poids moyen 2,1 kg vif) ; livrés en caisses aérées à 5 h 30, réglés comptant.',
        });
      }
      tx.oncomplete = () => {
        o.result.close();
        ok();
      };
      tx.onerror = () => ko(tx.error);
    };
  });
}

const hacher = (secret, selHex) => pbkdf2Sync(secret, Buffer.from(selHex, 'hex'), 600_000, 32, 'sha256').toString('hex');

async function api(base, chemin, corps, jeton) {
  const entetes = { 'Content-Type': 'application/json' };
  if (jeton !== undefined) entetes.Authorization = `Bearer ${jeton}`;
  const r = await fetch(`${base}${chemin}`, corps === undefined ? { headers: entetes } : { method: 'POST', headers: entetes, body: JSON.stringify(corps) });
  const json = await r.json();
  if (r.status !== 200) throw new Error(`${chemin}: ${r.status} ${JSON.stringify(json)}`);
  return json;
}

const pause = (t) => new Promise((r) => setTimeout(r, t));

const harness = await demarrerHarness({ pont: true });
const browser = await chromium.launch(chromiumLaunch);
try {
  console.log(machine());
  console.log(`load average at start: ${charge()}`);
  const page = await browser.newPage({ viewport: { width: 1280, height: 800 } });
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Performance.enable');
  // Pushes of the snapshot, seen by the harness's bridge: when each finished
  // (in one call, or the call that takes a deposit of parts). For the parts:
  // body size and the call's time from request start to response end.
  const pousses = [];
  const parties = [];
  page.on('requestfinished', (req) => {
    if (!req.url().endsWith('/__bridge')) return;
    const corps = req.postData() ?? '';
    if (/^\{"cmd":"maj_snapshot_wifi(_depot)?"/.test(corps)) pousses.push(Date.now());
    if (corps.startsWith('{"cmd":"ajouter_depot_wifi"')) parties.push({ octets: Buffer.byteLength(corps), ms: req.timing().responseEnd });
  });
  const decrireParties = (depuis) => {
    const p = parties.slice(depuis);
    if (p.length === 0) return 'no parts';
    const mio = (x) => (x / 1048576).toFixed(2);
    return `${p.length} part calls, body ${mio(Math.min(...p.map((x) => x.octets)))}–${mio(Math.max(...p.map((x) => x.octets)))} MiB, call median ${ms(median(p.map((x) => x.ms)))}, max ${ms(Math.max(...p.map((x) => x.ms)))}`;
  };
  await page.goto(harness.url);
  await page.getByTestId('champ-identifiant').fill('chef');
  await page.getByTestId('champ-pin').fill('123456');
  await page.getByTestId('bouton-creer-proprietaire').click();
  await page.getByTestId('accueil').waitFor({ timeout: 30_000 });

  // A collaborator and its invitation, through the team screen.
  await page.getByTestId('nav-equipe').click();
  await page.getByTestId('collab-nom').fill('Awa Diallo');
  await page.getByTestId('collab-id').fill('awa');
  await page.getByTestId('collab-mdp').fill('initial1');
  await page.getByTestId('collab-pin').fill('111111');
  await page.getByTestId('collab-role').selectOption('gestionnaire');
  await page.getByTestId('btn-creer-collab').click();
  await page.getByTestId('code-invitation-genere').waitFor({ timeout: 30_000 });
  const code = (await page.getByTestId('code-invitation-genere').textContent()) ?? '';

  const t = performance.now();
  await page.evaluate(semer, { base: BASE, total: n });
  console.log(`${n} sales written in ${((performance.now() - t) / 1000).toFixed(1)} s`);
  // Written behind the application's back (which may already hold the table
  // in memory): a new page reads them afresh.
  await page.reload();
  await page.getByTestId('accueil').or(page.getByTestId('ecran-connexion')).waitFor({ timeout: 30_000 });
  if (await page.getByTestId('ecran-connexion').isVisible()) {
    await page.getByTestId('login-pin').fill('123456');
    await page.getByTestId('bouton-deverrouiller').click();
    await page.getByTestId('accueil').waitFor({ timeout: 30_000 });
  }
  await page.evaluate(installerSonde);

  // Baseline: the sales list open, sharing off.
  await page.getByTestId('nav-module1').click();
  await page.getByTestId('liste-module1').getByText('Client ', { exact: false }).first().waitFor({ timeout: 60_000 });
  await pause(3000);
  let f = await fenetre(page, cdp);
  await pause(secondesRepos * 1000);
  console.log(`idle, sharing off, sales list open: ${decrire(await f.fin())}`);

  // Switching sharing on builds and hands over the whole snapshot.
  await page.getByTestId('nav-equipe').click();
  await page.getByTestId('badge-serveur-wifi').waitFor();
  f = await fenetre(page, cdp);
  const debutBascule = performance.now();
  await page.getByTestId('btn-toggle-wifi').click();
  await page.waitForFunction(
    () => /^Actif · /.test(document.querySelector('[data-testid="badge-serveur-wifi"]')?.textContent ?? '') || /Impossible/.test(document.querySelector('[data-testid="message-equipe"]')?.textContent ?? ''),
    null,
    { timeout: 120_000, polling: 50 },
  );
  const dureeBascule = performance.now() - debutBascule;
  const badgeTexte = (await page.getByTestId('badge-serveur-wifi').textContent()) ?? '';
  if (!badgeTexte.startsWith('Actif · ')) throw new Error(`sharing not started: ${await page.getByTestId('message-equipe').textContent()}`);
  console.log(`switch on (snapshot of ${n} records built and handed over): ${ms(dureeBascule)}; ${decrire(await f.fin())}; ${decrireParties(0)}`);
  const base = ((await page.getByTestId('badge-serveur-wifi').textContent()) ?? '').replace('Actif · ', '');
  const instantane = await fetch(`${base}/api/wifi/info`);
  console.log(`server ${base}: /api/wifi/info ${instantane.status}`);

  // The collaborator joins and signs in (first access, personalised).
  const rejoint = await api(base, '/api/wifi/rejoindre', { code, device_label: 'Téléphone Awa' });
  const nouveauSel = randomBytes(16).toString('hex');
  const session = await api(base, '/api/wifi/login', {
    identifiant: 'awa',
    pin_hash_hex: hacher('111111', rejoint.sel_hex),
    mot_de_passe_hash_hex: hacher('initial1', rejoint.sel_hex),
    code_invite: code,
    nouveau_sel_hex: nouveauSel,
    nouveau_pin_hash_hex: hacher('222222', nouveauSel),
    nouveau_mdp_hash_hex: hacher('personnel', nouveauSel),
    device_label: 'Téléphone Awa',
  });

  await page.getByTestId('nav-module1').click();
  await page.getByTestId('liste-module1').getByText('Client ', { exact: false }).first().waitFor({ timeout: 60_000 });
  // Let the sign-in's account changes be pulled and pushed before measuring the idle page.
  await pause(6000);
  f = await fenetre(page, cdp);
  const poussesAvant = pousses.length;
  await pause(secondesRepos * 1000);
  console.log(`idle, sharing on, sales list open: ${decrire(await f.fin())}; snapshot pushes meanwhile: ${pousses.length - poussesAvant}`);
  console.log(`load average: ${charge()}`);

  // Collaborator's changes: mutation accepted → record in the owner's list,
  // and → the owner's next snapshot push (the applied change is a change of
  // the owner's database like any other, so this is the path of every change).
  const versListe = [];
  const versPoussee = [];
  f = await fenetre(page, cdp);
  const partiesAvant = parties.length;
  for (let i = 0; i < nbMutations; i += 1) {
    const nom = `Client LAN ${i} ${randomBytes(3).toString('hex')}`;
    await page.evaluate((c) => {
      window.__sonde.cherche = c;
      window.__sonde.vu = null;
    }, nom);
    const nbPousses = pousses.length;
    const t0 = Date.now();
    await api(
      base,
      '/api/wifi/mutate',
      {
        op_uuid: crypto.randomUUID(),
        type: 'upsert',
        table: 'ventes_avicoles',
        record: { id: `vente-lan-${i}`, nom_client: nom, date_vente: '13/12/2026', date_livraison: '13/12/2026', quantite: 3, prix_unitaire: 4200 },
      },
      session.token,
    );
    await page.waitForFunction(() => window.__sonde.vu !== null, null, { timeout: 30_000, polling: 100 });
    const vu = await page.evaluate(() => window.__sonde.vu);
    versListe.push(vu - t0);
    const limite = Date.now() + 30_000;
    while (pousses.length === nbPousses && Date.now() < limite) await pause(20);
    versPoussee.push(pousses.length > nbPousses ? pousses[nbPousses] - vu : NaN);
    // Not in step with the 2-second cycle, so the waits spread over it.
    await pause(1700 + ((i * 613) % 1500));
  }
  const fm = await f.fin();
  console.log(`mutation → owner's list (${nbMutations}): median ${ms(median(versListe))}, max ${ms(Math.max(...versListe))} [${versListe.map((x) => x.toFixed(0)).join(', ')}]`);
  console.log(`record in the list → next snapshot push done: median ${ms(median(versPoussee))}, max ${ms(Math.max(...versPoussee))} [${versPoussee.map((x) => x.toFixed(0)).join(', ')}]`);
  console.log(`during the mutations: ${decrire(fm)}; pushes: ${decrireParties(partiesAvant)}`);
  console.log(`load average at the end: ${charge()}`);
} finally {
  await browser.close();
  await harness.stop();
}
