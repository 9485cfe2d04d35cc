// Collaborator's phone benchmark: Debian's Chromium opens the owner's LAN
// server (started through the harness's bridge) as http://lan.test:PORT/,
// an insecure context like a phone on the farm's Wi-Fi, with the CPU slowed
// 4× (CDP) as a stand-in for a cheap phone. Measures:
//   1. first-access sign-in (four credential hashes without Web Crypto, in a
//      worker): from the press of the sign-in button to the working frame,
//      whether the progress line was shown, and the page's longest task and
//      longest gap between frames meanwhile;
//   2. with 20 000 sales on the server (the owner's push): the bytes the signed-in page
//      downloads per idle minute (CDP Network events, headers included),
//      against one whole snapshot every 4 s; and the time from a change
//      reaching the server to the changed sale on the phone's screen.
//   node bench/collaborateur/collaborateur.mjs [SIGN-INS] [RECORDS] [IDLE-SECONDS] [CHANGES]
// Uses KESTOR_BUILD_DIR (default build-test) for the harness, without building.
import { chromium } from '@playwright/test';
import { pbkdf2Sync, randomBytes, randomUUID } from 'node:crypto';
import { chromiumArgs, demarrerHarness, machine, median } from '../support.mjs';

const connexions = Number(process.argv[2] ?? 3);
const n = Number(process.argv[3] ?? 20_000);
const inactifS = Number(process.argv[4] ?? 60);
const changements = Number(process.argv[5] ?? 5);
const RALENTI = 4;

const CODE = '482913';
const PIN_INITIAL = '111111';
const MDP_INITIAL = 'initial-awa';
const MDP_PERSO = 'perso-awa-2026';
const PIN_PERSO = '222222';

const hash = (secret, sel) => pbkdf2Sync(Buffer.from(secret, 'utf8'), Buffer.from(sel, 'hex'), 600_000, 32, 'sha256').toString('hex');
const SEL = randomBytes(16).toString('hex');
const COMPTE = {
  id: 'compte-awa',
  identifiant: 'awa',
  nom_affiche: 'Awa',
  nom_complet: 'Awa Diallo',
  role: 'operateur',
  sel_hex: SEL,
  pin_hash_hex: hash(PIN_INITIAL, SEL),
  mot_de_passe_hash_hex: hash(MDP_INITIAL, SEL),
  premier_acces: true,
  actif: true,
  cree_le: '2026-05-01T08:00:00.000Z',
};

const CLIENTS = ['Marché Total — Maman Nafi', 'Rôtisserie Le Flambeau', 'Hôtel du Plateau', 'Boucherie Mabiala', 'Restaurant Chez Poto'];

function vente(i, client = CLIENTS[i % CLIENTS.length]) {
  const quantite = 1 + (i % 40);
  const prix = 3500 + (i % 5) * 250;
  const jour = String(1 + (i % 28)).padStart(2, '0');
  const mois = String(1 + (i % 12)).padStart(2, '0');
  return {
    id: `vente-${String(i).padStart(6, '0')}`,
    numero_bon: `PMR-VT-${String(i).padStart(5, '0')}`,
    date_vente: `${jour}/${mois}/2026`,
    date_livraison: `${jour}/${mois}/2026`,
    nom_client: client,
    categorie_vente: 'Poulets de chair vifs',
    conditionnement: 'Par tête vif / plumé',
    statut: 'Livré & Payé comptant',
    quantite,
    prix_unitaire: prix,
    montant_total: quantite * prix,
    montant_verse: quantite * prix,
    reste_a_payer: 0,
    mode_paiement: 'Espèces',
    version_enregistrement: 1,
    op_uuid: `0b8f2d4e-6a1c-4e3b-9d7f-${String(i).padStart(12, '0')}`,
    cree_le: '2026-05-02T09:00:00.000Z',
    modifie_le: '2026-05-02T09:00:00.000Z',
    est_exemple: false,
    est_formation: false,
  };
}

function instantane(comptes, ventes) {
  return JSON.stringify({
    app_nom: 'KESTOR Plumora',
    app_version: '1.0.1',
    identifiant_paquet: 'com.kestor.plumora',
    structure: { nomOrganisme: 'Ferme Avicole Diallo' },
    comptes,
    invitations: [{ code: CODE, statut: 'active', collaborateur_id: COMPTE.id, identifiant: 'awa', expire_le_ms: Date.now() + 3_600_000 }],
    tables: { ventes_avicoles: ventes, bandes_poulailler: [], stocks_avicoles: [], clients_partenaires: [], caisse_avicole: [] },
    tombstones: [],
  });
}

// From the page's first script: long tasks, the longest gap between frames
// while the sign-in runs, whether the hash progress line appeared, and when
// a watched text first showed (all performance.now()).
const SONDE = `(() => {
  const m = (window.__mesures = { taches: [], ecartMax: 0, progression: false, vu: null, cherche: null });
  new PerformanceObserver((l) => { for (const e of l.getEntries()) m.taches.push({ debut: e.startTime, duree: e.duration }); })
    .observe({ type: 'longtask', buffered: true });
  let dernier = null;
  const image = (t) => {
    if (m.clic !== undefined && m.fin === undefined && dernier !== null) m.ecartMax = Math.max(m.ecartMax, t - dernier);
    dernier = t;
    requestAnimationFrame(image);
  };
  requestAnimationFrame(image);
  const observer = new MutationObserver(() => {
    if (m.clic !== undefined && m.fin === undefined) {
      const p = document.querySelector('[data-testid="progression-hachage"]');
      if (p) {
        m.progression = true;
        // "n/n": the last hash is done; the sign-in call and the frame follow.
        if (m.finHachage === undefined && /(\\d+)\\/\\1\\s*$/.test(p.textContent)) m.finHachage = performance.now();
      }
      const statut = document.querySelector('[data-testid="statut-wifi-secondaire"]');
      if (statut && statut.textContent === 'Connecté au Wi-Fi équipe') m.fin = performance.now();
    }
    // The phone's columns leave the client out: the searched list's count tells the change arrived.
    if (m.cherche !== null && m.vu === null && document.querySelector('[data-testid="compte-module1"]')?.textContent?.replace(/\\D/g, '') === m.cherche) m.vu = Date.now();
  });
  const demarrer = () => observer.observe(document.documentElement, { childList: true, subtree: true, characterData: true });
  document.addEventListener('click', (e) => {
    if (e.target instanceof Element && e.target.closest('[data-testid="btn-connexion-collaborateur-wifi"]')) m.clic = performance.now();
  }, true);
  if (document.documentElement) demarrer(); else document.addEventListener('readystatechange', demarrer, { once: true });
})();`;

const harness = await demarrerHarness({ pont: true });
async function pont(cmd, args) {
  const r = await fetch(`${harness.url}__bridge`, { method: 'POST', headers: { 'content-type': 'application/json' }, body: JSON.stringify({ cmd, args }) });
  const corps = await r.json();
  if (!corps.ok) throw new Error(`${cmd}: ${corps.erreur}`);
  return typeof corps.result === 'string' ? JSON.parse(corps.result) : {};
}

/** The owner's push of a snapshot larger than one bridge call: a deposit of parts, as the client sends it. */
async function pousserParDepot(texte) {
  const brut = async (cmd, args) => {
    const r = await fetch(`${harness.url}__bridge`, { method: 'POST', headers: { 'content-type': 'application/json' }, body: JSON.stringify({ cmd, args }) });
    const corps = await r.json();
    if (!corps.ok) throw new Error(`${cmd}: ${corps.erreur}`);
    return corps.result;
  };
  const depot = await brut('debuter_depot_wifi', {});
  // ASCII text: a million characters make a body well under the harness's 4 MiB.
  for (let debut = 0; debut < texte.length; debut += 1_000_000) await brut('ajouter_depot_wifi', { id: depot, texte: texte.slice(debut, debut + 1_000_000) });
  await brut('maj_snapshot_wifi_depot', { depot });
}

const args = chromiumArgs.filter((a) => !a.startsWith('--host-resolver-rules'));
const browser = await chromium.launch({
  executablePath: '/usr/bin/chromium',
  args: [...args, '--host-resolver-rules=MAP lan.test 127.0.0.1, MAP * ~NOTFOUND, EXCLUDE 127.0.0.1'],
});

async function telephone(ralenti = RALENTI) {
  const context = await browser.newContext({ viewport: { width: 360, height: 740 }, locale: 'fr-FR' });
  await context.addInitScript(SONDE);
  const page = await context.newPage();
  const cdp = await context.newCDPSession(page);
  await cdp.send('Emulation.setCPUThrottlingRate', { rate: ralenti });
  return { context, page, cdp };
}

try {
  console.log(machine());
  const { port } = await pont('demarrer_serveur_wifi', { port: 0, snapshotJson: instantane([COMPTE], [vente(0)]) });

  // 1. First access, each time on a fresh phone with the account reset by the owner.
  for (const ralenti of [1, RALENTI]) {
  console.log(`\n[first-access sign-in, 360×740, CPU ${ralenti}× slower, insecure context]`);
  const durees = [];
  const taches = [];
  const ecarts = [];
  for (let i = 0; i < connexions; i += 1) {
    await pont('tirer_mutations_wifi', {});
    await pont('maj_snapshot_wifi', { snapshotJson: instantane([COMPTE], [vente(0)]) });
    const { context, page } = await telephone(ralenti);
    await page.goto(`http://lan.test:${port}/rejoindre-equipe?invite=${CODE}`);
    const securise = await page.evaluate(() => isSecureContext || typeof crypto.subtle !== 'undefined');
    if (securise) throw new Error('the page is a secure context: the figure would not be the fallback hash');
    await page.getByTestId('btn-verifier-invitation-wifi').click();
    await page.getByTestId('bloc-personnalisation-premier-acces').waitFor();
    await page.getByTestId('wifi-login-mdp').fill(MDP_INITIAL);
    await page.getByTestId('wifi-login-pin').fill(PIN_INITIAL);
    await page.getByTestId('wifi-new-mdp').fill(MDP_PERSO);
    await page.getByTestId('wifi-new-mdp-confirm').fill(MDP_PERSO);
    await page.getByTestId('wifi-new-pin').fill(PIN_PERSO);
    await page.getByTestId('wifi-new-pin-confirm').fill(PIN_PERSO);
    await page.getByTestId('btn-connexion-collaborateur-wifi').click();
    await page.waitForFunction(() => window.__mesures.fin !== undefined, null, { timeout: 180_000 });
    const m = await page.evaluate(() => window.__mesures);
    const plusLongue = (de, a) => Math.max(0, ...m.taches.filter((t) => t.debut + t.duree >= de && t.debut <= a).map((t) => t.duree));
    const finHachage = m.finHachage ?? m.fin;
    const tache = plusLongue(m.clic, finHachage);
    durees.push(m.fin - m.clic);
    taches.push(tache);
    ecarts.push(m.ecartMax);
    console.log(
      `  run ${i + 1}: ${((m.fin - m.clic) / 1000).toFixed(2)} s to the working frame (hashes ${((finHachage - m.clic) / 1000).toFixed(2)} s), progress shown: ${m.progression ? 'yes' : 'NO'}; ` +
        `longest task while hashing ${tache.toFixed(0)} ms, then sign-in call and first frame ${plusLongue(finHachage, m.fin).toFixed(0)} ms; longest gap between frames ${m.ecartMax.toFixed(0)} ms`,
    );
    await context.close();
  }
  console.log(`  median ${(median(durees) / 1000).toFixed(2)} s (${(Math.min(...durees) / 1000).toFixed(2)}–${(Math.max(...durees) / 1000).toFixed(2)}), longest task while hashing ${Math.max(...taches).toFixed(0)} ms, longest frame gap ${Math.max(...ecarts).toFixed(0)} ms`);
  }

  // 2. n sales reach the server as the owner's push (a deposit of parts),
  // with the account as the phone's first access left it; then a phone signs in.
  const tire = await pont('tirer_mutations_wifi', {});
  const compte = { ...COMPTE, ...(tire.comptes_maj ?? []).find((c) => c.id === COMPTE.id) };
  const debutSemis = Date.now();
  await pousserParDepot(instantane([compte], Array.from({ length: n }, (_, i) => vente(i))));
  console.log(`\nseeded ${n} sales on the server through the owner's push in ${((Date.now() - debutSemis) / 1000).toFixed(1)} s`);
  const { context, page, cdp } = await telephone();
  const octets = new Map();
  const urls = new Map();
  await cdp.send('Network.enable');
  cdp.on('Network.requestWillBeSent', (e) => urls.set(e.requestId, new URL(e.request.url).pathname));
  cdp.on('Network.loadingFinished', (e) => {
    const chemin = urls.get(e.requestId) ?? '?';
    const o = octets.get(chemin) ?? { n: 0, octets: 0 };
    octets.set(chemin, { n: o.n + 1, octets: o.octets + e.encodedDataLength });
  });
  await page.goto(`http://lan.test:${port}/`);
  await page.getByTestId('onglet-connexion-directe').click();
  await page.getByTestId('wifi-login-identifiant').fill('awa');
  await page.getByTestId('wifi-login-mdp').fill(MDP_PERSO);
  await page.getByTestId('wifi-login-pin').fill(PIN_PERSO);
  await page.getByTestId('btn-connexion-collaborateur-wifi').click();
  await page.waitForFunction(() => window.__mesures.fin !== undefined, null, { timeout: 180_000 });
  const jeton = await page.evaluate(() => sessionStorage.getItem('kestor-wifi-secondary-token'));
  const muter = async (record) => {
    const r = await fetch(`http://127.0.0.1:${port}/api/wifi/mutate`, {
      method: 'POST',
      headers: { 'content-type': 'application/json', authorization: `Bearer ${jeton}` },
      body: JSON.stringify({ op_uuid: randomUUID(), type: 'upsert', table: 'ventes_avicoles', record, cree_le: new Date().toISOString() }),
    });
    const corps = await r.json();
    if (!corps.ok) throw new Error(`mutate: ${r.status} ${JSON.stringify(corps)}`);
  };
  // Loaded again: the token stays in this tab's sessionStorage and signs it in.
  await page.goto('about:blank');
  octets.clear();
  await page.goto(`http://lan.test:${port}/`);
  await page.getByTestId('bouton-menu-mobile').click();
  await page.getByTestId('drawer-modules').getByText('Ventes poulets de chair').click();
  await page.waitForFunction(
    (attendu) => document.querySelector('[data-testid="compte-module1"]')?.textContent?.replace(/\D/g, '') === attendu,
    String(n),
    { timeout: 180_000 },
  );
  const instant = octets.get('/api/wifi/snapshot');
  if (instant === undefined) throw new Error('the big snapshot was not downloaded');
  const tailleInstantane = instant.octets / instant.n;
  await page.waitForTimeout(5000);

  console.log(`\n[signed-in phone, ${n} sales on the server, idle ${inactifS} s]`);
  octets.clear();
  await page.waitForTimeout(inactifS * 1000);
  const total = [...octets.values()].reduce((s, o) => s + o.octets, 0);
  const parMinute = (total * 60) / inactifS;
  const reference = (tailleInstantane * 60) / 4;
  console.log(`  one whole snapshot: ${(tailleInstantane / 1e6).toFixed(2)} MB on the wire → every 4 s: ${(reference / 1e6).toFixed(1)} MB/min`);
  for (const [chemin, o] of octets) console.log(`  ${chemin.padEnd(24)} ${o.n} responses, ${o.octets} bytes`);
  console.log(`  idle: ${(parMinute / 1000).toFixed(1)} kB/min = ${((100 * parMinute) / reference).toFixed(3)} % of the whole snapshot every 4 s`);

  // 3. The owner changes one sale at random moments of the phone's 4-second cycle.
  console.log(`\n[a change on the server → on the phone's screen, ${changements} changes]`);
  await page.getByTestId('recherche-module1').fill('Changé par le propriétaire');
  const delais = [];
  const poussees = [];
  for (let i = 0; i < changements; i += 1) {
    await page.waitForTimeout(1000 + Math.random() * 4000);
    const nom = `Changé par le propriétaire ${i + 1}`;
    await page.evaluate((compte) => {
      window.__mesures.cherche = compte;
      window.__mesures.vu = null;
    }, String(i + 1));
    const t0 = Date.now();
    await muter({ ...vente(i, nom), version_enregistrement: 2 });
    const t1 = Date.now();
    await page.waitForFunction(() => window.__mesures.vu !== null, null, { timeout: 60_000 });
    const vu = await page.evaluate(() => window.__mesures.vu);
    delais.push(vu - t0);
    poussees.push(t1 - t0);
    console.log(`  change ${i + 1}: on screen ${((vu - t0) / 1000).toFixed(2)} s after the change was sent (the call itself ${t1 - t0} ms)`);
  }
  console.log(`  median ${(median(delais) / 1000).toFixed(2)} s, max ${(Math.max(...delais) / 1000).toFixed(2)} s; call median ${median(poussees)} ms`);
  await context.close();
} finally {
  await browser.close();
  await harness.stop();
}
