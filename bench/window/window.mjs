// Real-window benchmark, run by bench/window.sh under Xvfb: the automation
// build of the host driven by WebKitWebDriver, on two profiles made in the
// same run, one holding only the examples and one holding the examples and
// N sales (default 20 000) seeded through the client's own record store in
// the window's own database. Measured starts alternate between the two.
// For each start:
//   - start → PIN field: from the moment the driver is asked to launch the
//     window to the lock screen's PIN field on screen with the focus (the
//     page's own clock; both are wall clock on this machine);
//   - unlock, then the sales module opened from the side bar (first), the
//     dashboard, and the module again: from the click to the first paint
//     after its table shows rows, with the longest gap between two timer
//     ticks meanwhile (WebKit has no long-task timing; the gap bounds the
//     longest task, plus at most a few ms of timer delay);
//   - 22 keystrokes in the search field: from the key event's own time stamp
//     to the first moment after the next paint;
//   - peak memory (RSS and PSS sums) of the window's processes over the
//     whole start, sampled every 50 ms.
//   - with --partage, once per profile after the runs: sharing switched on
//     from the team screen (click → badge « Actif »), then SAVES edits of a
//     sale saved from its form, each timed from the click on « Enregistrer »
//     to the list shown again and to the LAN server holding the change (its
//     /api/wifi/info revision moved, polled on 127.0.0.1), with the longest
//     gap between two timer ticks of the page meanwhile.
//   node window.mjs BINARY [RUNS] [SALES] [--lectures] [--avant=BINARY] [--tot] [--partage]
// RUNS 0 with --lectures only seeds and times the reads. --avant measures a
// second build (an earlier one) on the same profiles, its starts interleaved
// with the first's, so that both see the same load on a shared machine.
import { spawnSync } from 'node:child_process';
import { mkdirSync, readdirSync, readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { bundle, median } from '../support.mjs';
import { Pilote } from './webdriver.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const [binaire, ...reste] = process.argv.slice(2);
const options = reste.filter((a) => a.startsWith('--'));
const avant = options.find((a) => a.startsWith('--avant='))?.slice('--avant='.length);
const [runs = 5, ventes = 20_000] = reste.filter((a) => !a.startsWith('--')).map(Number);
const mesurerLectures = options.includes('--lectures');
const mesurerPartage = options.includes('--partage');
const SAUVEGARDES = 8;
// --tot: the module opened as soon as the dashboard shows, before the read-ahead of the tables is done.
const attenteTableauMs = options.includes('--tot') ? 0 : 1000;
const scratch = process.env.KESTOR_BENCH_SCRATCH;
const driver = process.env.WEBKIT_WEBDRIVER ?? '/usr/bin/WebKitWebDriver';
const PIN = '482913';
const SEMIS_PAR_APPEL = 2000;
const ECHANTILLON_MS = 50;

if (!binaire || !scratch) {
  console.error('usage : KESTOR_BENCH_SCRATCH=DIR node window.mjs BINARY [RUNS] [SALES] [--lectures]');
  process.exit(2);
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const now = () => performance.timeOrigin + performance.now();
const ms = (v) => `${Math.round(v).toLocaleString('en').replace(/,/g, ' ')} ms`;
const resume = (valeurs) => `${ms(median(valeurs))} (${Math.round(Math.min(...valeurs))}–${Math.round(Math.max(...valeurs))})`;

// Typed one second after opening: each key narrows or widens the list; Backspace widens it back.
const BACKSPACE = '\uE003';
const FRAPPES = [...'mabiala', ...Array(7).fill(BACKSPACE), ...'poto', ...Array(4).fill(BACKSPACE)];

// ---- Memory of the window's processes (the driver's descendants)

function lire(chemin) {
  try {
    return readFileSync(chemin, 'utf8');
  } catch {
    return '';
  }
}

function descendants(pid) {
  const tous = [pid];
  for (let i = 0; i < tous.length; i++) {
    let taches = [];
    try {
      taches = readdirSync(`/proc/${tous[i]}/task`);
    } catch {
      continue;
    }
    for (const tache of taches) {
      for (const enfant of lire(`/proc/${tous[i]}/task/${tache}/children`).split(' ')) {
        if (enfant.trim()) tous.push(Number(enfant));
      }
    }
  }
  return tous.slice(1);
}

function vivant(pid) {
  const etat = lire(`/proc/${pid}/stat`).split(') ')[1];
  return etat !== undefined && !etat.startsWith('Z');
}

// RSS counts the shared WebKit libraries once per process; PSS splits them.
function memoireKiB(pid) {
  const rollup = lire(`/proc/${pid}/smaps_rollup`);
  const champ = (nom) => Number(rollup.match(new RegExp(`^${nom}:\\s+(\\d+) kB`, 'm'))?.[1] ?? 0);
  return { rss: champ('Rss'), pss: champ('Pss') };
}

function echantillonner(pidPilote) {
  const pic = { rss: 0, pss: 0 };
  const minuterie = setInterval(() => {
    const m = descendants(pidPilote).map(memoireKiB);
    pic.rss = Math.max(pic.rss, m.reduce((s, x) => s + x.rss, 0));
    pic.pss = Math.max(pic.pss, m.reduce((s, x) => s + x.pss, 0));
  }, ECHANTILLON_MS);
  return () => {
    clearInterval(minuterie);
    return { rssMiB: pic.rss / 1024, pssMiB: pic.pss / 1024 };
  };
}

// ---- Scripts run in the window's page

const MARQUE_PIN = 'kestor-verrouillage-pret';

const SCRIPT_PIN = `
  const m = performance.getEntriesByName(arguments[0])[0];
  if (m === undefined) return null;
  const origine = performance.timeOrigin ?? performance.timing.navigationStart;
  return { pin: origine + m.startTime, dcl: performance.timing.domContentLoadedEventStart };`;

// Clicks a navigation entry and waits for the first paint after the table has rows.
const SCRIPT_OUVRIR = `
  const [entree, tableau, fini] = arguments;
  const apresPeinture = () => new Promise((r) => requestAnimationFrame(() => setTimeout(() => r(performance.now()))));
  let ecart = 0, dernier = performance.now(), actif = true;
  const battre = () => {
    const t = performance.now();
    ecart = Math.max(ecart, t - dernier);
    dernier = t;
    if (actif) setTimeout(battre, 0);
  };
  setTimeout(battre, 0);
  const debut = performance.now();
  document.querySelector('[data-testid="' + entree + '"]').click();
  (async () => {
    while (document.querySelector(tableau) === null) await apresPeinture();
    const fin = await apresPeinture();
    actif = false;
    fini({ ms: fin - debut, ecartMs: Math.max(ecart, performance.now() - dernier) });
  })().catch((e) => fini({ erreur: String(e) }));`;

// The screen re-renders in a microtask after the input event, so the first
// DOM change after it marks the end of that render; the next animation frame
// then lays out and paints. Times: key event → input event, → render done,
// → animation frame (other tasks), → after the paint.
const SCRIPT_ARMER_FRAPPE = `
  const champ = document.querySelector(arguments[0]);
  window.__kestorFrappe = new Promise((resolve) => {
    champ.addEventListener('keydown', (e) => {
      const t = { touche: e.timeStamp };
      champ.addEventListener('input', () => {
        t.saisie = performance.now();
        const observateur = new MutationObserver(() => { t.rendu ??= performance.now(); });
        observateur.observe(document.body, { subtree: true, childList: true, characterData: true, attributes: true });
        requestAnimationFrame(() => {
          t.image = performance.now();
          setTimeout(() => {
            observateur.disconnect();
            const fin = performance.now();
            const rendu = t.rendu ?? t.image;
            resolve({ duree: fin - t.touche, evenement: t.saisie - t.touche, rendu: rendu - t.saisie, attente: t.image - rendu, peinture: fin - t.image });
          });
        });
      }, { once: true });
    }, { once: true });
  });`;

const SCRIPT_FRAPPE = `
  const fini = arguments[arguments.length - 1];
  window.__kestorFrappe.then((t) => fini({ ...t, compte: document.querySelector('[data-testid="compte-module1"]')?.textContent ?? '' }));`;

// ---- Profiles

function environnement(dossier) {
  const home = join(dossier, 'home');
  mkdirSync(join(home, '.cache'), { recursive: true });
  mkdirSync(join(dossier, 'runtime'), { recursive: true, mode: 0o700 });
  const env = {
    ...process.env,
    HOME: home,
    XDG_DATA_HOME: join(home, '.local', 'share'),
    XDG_CACHE_HOME: join(home, '.cache'),
    XDG_CONFIG_HOME: join(home, '.config'),
    XDG_RUNTIME_DIR: join(dossier, 'runtime'),
    // Nothing but loopback: any other request of the window goes to a closed port.
    no_proxy: '127.0.0.1',
    NO_PROXY: '127.0.0.1',
    http_proxy: 'http://127.0.0.1:9',
    https_proxy: 'http://127.0.0.1:9',
    HTTP_PROXY: 'http://127.0.0.1:9',
    HTTPS_PROXY: 'http://127.0.0.1:9',
  };
  delete env.USERPROFILE;
  delete env.LOCALAPPDATA;
  return env;
}

const { script: bundleSemis } = await bundle(join(here, 'entree.ts'), 'KestorBenchFenetre');
const injecter = `${bundleSemis}\nwindow.KestorBenchFenetre = KestorBenchFenetre;`;

async function attendreFinFenetre(pilote) {
  const restants = descendants(pilote.processus.pid);
  for (let i = 0; i < 200 && restants.some(vivant); i++) await sleep(50);
}

async function preparer(profil) {
  const session = await profil.pilote.session(binaire);
  try {
    await session.attendre('[data-testid="champ-pin"]');
    await session.taper('[data-testid="champ-pin"]', PIN);
    await session.cliquer('[data-testid="bouton-creer-proprietaire"]');
    await session.attendre('[data-testid="accueil"]');
    await session.executer(injecter);
    const exemples = await session.executerAsync(
      'const f = arguments[arguments.length - 1]; window.KestorBenchFenetre.exemples().then(f, (e) => f(String(e)));',
    );
    let semisMs = 0;
    for (let debut = 0; debut < profil.ventes; debut += SEMIS_PAR_APPEL) {
      const fin = Math.min(profil.ventes, debut + SEMIS_PAR_APPEL);
      const r = await session.executerAsync(
        'const [d, f, fini] = arguments; window.KestorBenchFenetre.semer(d, f).then(fini, (e) => fini(String(e)));',
        debut,
        fin,
      );
      if (typeof r !== 'number') throw new Error(`semis : ${r}`);
      semisMs += r;
    }
    console.log(`[${profil.nom}] owner created, ${exemples} examples, ${profil.ventes} sales seeded in ${(semisMs / 1000).toFixed(1)} s`);
  } finally {
    await session.fermer();
    await attendreFinFenetre(profil.pilote);
  }
}

async function demarrage(profil, complet, executable = binaire) {
  const finMemoire = echantillonner(profil.pilote.processus.pid);
  const t0 = now();
  const session = await profil.pilote.session(executable);
  const r = {};
  try {
    let reperes = null;
    while (reperes === null) {
      reperes = await session.executer(SCRIPT_PIN, MARQUE_PIN).catch(() => null);
      if (reperes === null) await sleep(20);
      if (now() - t0 > 60_000) throw new Error('le champ PIN ne prend pas le focus');
    }
    r.pin = reperes.pin - t0;
    r.dcl = reperes.dcl - t0;
    if (!complet) return r;

    await session.taper('[data-testid="login-pin"]', PIN);
    await session.cliquer('[data-testid="bouton-deverrouiller"]');
    await session.attendre('[data-testid="accueil"]');
    // The time a user takes to read the dashboard.
    await sleep(attenteTableauMs);
    const tableau = '[data-testid="liste-module1"] tbody tr[data-id]';
    const premiere = await session.executerAsync(SCRIPT_OUVRIR, 'nav-module1', tableau);
    if (premiere.erreur) throw new Error(premiere.erreur);
    await session.cliquer('[data-testid="nav-accueil"]');
    await session.attendre('[data-testid="accueil"]');
    await sleep(500);
    const encore = await session.executerAsync(SCRIPT_OUVRIR, 'nav-module1', tableau);
    if (encore.erreur) throw new Error(encore.erreur);
    Object.assign(r, { ouvrir: premiere.ms, ecart: premiere.ecartMs, rouvrir: encore.ms, ecartRouvrir: encore.ecartMs });

    // The time a user takes to reach the search field.
    await sleep(1000);
    const champ = '[data-testid="recherche-module1"]';
    const frappes = [];
    for (const touche of FRAPPES) {
      await session.executer(SCRIPT_ARMER_FRAPPE, champ);
      await session.taper(champ, touche);
      const f = await session.executerAsync(SCRIPT_FRAPPE);
      frappes.push(f);
      await sleep(150);
    }
    r.frappes = frappes.map((f) => f.duree);
    r.phases = frappes;
    r.comptes = frappes.map((f) => f.compte);
    return r;
  } finally {
    await session.fermer().catch(() => {});
    await attendreFinFenetre(profil.pilote);
    Object.assign(r, finMemoire());
  }
}

// The longest gap between two ticks of a 0 ms timer, from the last reset on.
const SCRIPT_SONDE = `
  window.__kestorEcart = { max: 0, dernier: performance.now() };
  (function battre() {
    const s = window.__kestorEcart;
    const t = performance.now();
    s.max = Math.max(s.max, t - s.dernier);
    s.dernier = t;
    setTimeout(battre, 0);
  })();`;

// Clicks `cible` and waits until `selecteur` shows a text matching `motif`.
const SCRIPT_CLIC_ATTENTE = `
  const [cible, selecteur, motif, fini] = arguments;
  const s = window.__kestorEcart;
  s.max = 0;
  s.dernier = performance.now();
  const debut = performance.now();
  const clic = performance.timeOrigin + debut;
  document.querySelector(cible).click();
  const re = new RegExp(motif);
  (function voir() {
    const e = document.querySelector(selecteur);
    if (e !== null && re.test(e.textContent)) fini({ ms: performance.now() - debut, clic, ecart: s.max, texte: e.textContent });
    else setTimeout(voir, 5);
  })();`;

async function revisionServeur(port) {
  const r = await fetch(`http://127.0.0.1:${port}/api/wifi/info`);
  return (await r.json()).revision;
}

async function partage(profil) {
  const session = await profil.pilote.session(binaire);
  try {
    await session.attendre('[data-testid="login-pin"]');
    await session.taper('[data-testid="login-pin"]', PIN);
    await session.cliquer('[data-testid="bouton-deverrouiller"]');
    await session.attendre('[data-testid="accueil"]');
    // The read-ahead of the tables is over.
    await sleep(3000);
    await session.executer(SCRIPT_SONDE);
    await session.cliquer('[data-testid="nav-equipe"]');
    await session.attendre('[data-testid="btn-toggle-wifi"]');
    await sleep(500);
    const bascule = await session.executerAsync(
      SCRIPT_CLIC_ATTENTE,
      '[data-testid="btn-toggle-wifi"]',
      '[data-testid="badge-serveur-wifi"]',
      '^Actif · ',
    );
    const port = Number(bascule.texte.match(/:(\d+)$/)?.[1]);
    await session.cliquer('[data-testid="nav-module1"]');
    await session.attendre('[data-testid="liste-module1"] tbody tr[data-id]');
    await sleep(2500);
    const sauvegardes = [];
    for (let i = 0; i < SAUVEGARDES; i++) {
      await session.cliquer('[data-testid="modifier-ligne-module1"]');
      await session.attendre('[data-testid="champ-nom_client"]');
      await session.taper('[data-testid="champ-nom_client"]', ` ${i}`);
      const avant = await revisionServeur(port);
      const r = await session.executerAsync(
        SCRIPT_CLIC_ATTENTE,
        '[data-testid="bouton-enregistrer"]',
        '[data-testid="liste-module1"] tbody tr[data-id]',
        '.',
      );
      let serveur = NaN;
      const limite = now() + 30_000;
      while (now() < limite) {
        if ((await revisionServeur(port)) > avant) {
          serveur = now() - r.clic;
          break;
        }
        await sleep(5);
      }
      const ecart = await session.executer('return window.__kestorEcart.max;');
      sauvegardes.push({ liste: r.ms, serveur, ecart });
      // Not in step with the 2-second cycle: the saves fall anywhere in it.
      await sleep(1200 + ((i * 613) % 1700));
    }
    return { bascule, sauvegardes };
  } finally {
    await session.fermer().catch(() => {});
    await attendreFinFenetre(profil.pilote);
  }
}

async function lectures(profil) {
  const session = await profil.pilote.session(binaire);
  try {
    await session.attendre('[data-testid="login-pin"]');
    await sleep(1000);
    await session.executer(injecter);
    const lus = [];
    for (const table of ['ventes_avicoles', 'bandes_poulailler']) {
      lus.push(
        await session.executerAsync(
          'const [t, f] = arguments; window.KestorBenchFenetre.lectures(t, 3).then(f, (e) => f(String(e)));',
          table,
        ),
      );
    }
    const tours = await session.executerAsync(
      'const f = arguments[arguments.length - 1]; window.KestorBenchFenetre.decomposer(3).then(f, (e) => f(String(e)));',
    );
    return { lus, tours };
  } finally {
    await session.fermer().catch(() => {});
    await attendreFinFenetre(profil.pilote);
  }
}

const version = spawnSync('pkg-config', ['--modversion', 'webkit2gtk-4.1'], { encoding: 'utf8' }).stdout.trim();
const charge = lire('/proc/loadavg').split(' ').slice(0, 3).join(' ');
console.log(`${new Date().toISOString().slice(0, 16)}Z, ${lire('/proc/cpuinfo').match(/model name\s*:\s*(.*)/)?.[1] ?? ''}, WebKitGTK ${version}, load ${charge}`);

const profils = [
  { nom: 'examples only', ventes: 0 },
  { nom: `${ventes} sales`, ventes },
];
for (const [i, p] of profils.entries()) {
  p.pilote = await Pilote.demarrer(driver, environnement(join(scratch, `profil-${i}`)));
}
// One series per build and profile, in the order they take turns.
const series = (avant === undefined ? [['', binaire]] : [['before', avant], ['after', binaire]]).flatMap(([build, executable]) =>
  profils.map((p) => ({ profil: p, executable, nom: build === '' ? p.nom : `${build}, ${p.nom}`, resultats: [] })),
);
try {
  for (const p of profils) await preparer(p);
  // The first start after seeding settles WebKit's caches and database files.
  if (runs > 0) for (const s of series) await demarrage(s.profil, false, s.executable);
  for (let run = 1; run <= runs; run++) {
    for (const p of series) {
      const r = await demarrage(p.profil, true, p.executable);
      p.resultats.push(r);
      console.log(
        `run ${run} [${p.nom}] PIN ${ms(r.pin)} (DOMContentLoaded ${ms(r.dcl)}), open ${ms(r.ouvrir)} / again ${ms(r.rouvrir)}, ` +
          `longest gap ${ms(r.ecart)} / ${ms(r.ecartRouvrir)}, keys median ${ms(median(r.frappes))} max ${ms(Math.max(...r.frappes))}, ` +
          `peak RSS ${r.rssMiB.toFixed(0)} MiB PSS ${r.pssMiB.toFixed(0)} MiB`,
      );
    }
  }
  if (runs > 0) {
    const fin = lire('/proc/loadavg').split(' ').slice(0, 3).join(' ');
    console.log(`\nmedians of ${runs} (min–max), load at the end ${fin}`);
    for (const p of series) {
      const col = (cle) => p.resultats.map((r) => r[cle]);
      const frappes = p.resultats.map((r) => median(r.frappes));
      const pires = p.resultats.map((r) => Math.max(...r.frappes));
      console.log(`[${p.nom}]`);
      console.log(`  start → PIN field           ${resume(col('pin'))}   (DOMContentLoaded ${resume(col('dcl'))})`);
      console.log(`  open sales module, first    ${resume(col('ouvrir'))}, longest gap ${resume(col('ecart'))}`);
      console.log(`  open sales module, again    ${resume(col('rouvrir'))}, longest gap ${resume(col('ecartRouvrir'))}`);
      console.log(`  keystroke → painted list    median ${resume(frappes)}, max ${resume(pires)}, worst of all ${ms(Math.max(...pires))}`);
      console.log(`  peak memory                 RSS ${median(col('rssMiB')).toFixed(0)} MiB, PSS ${median(col('pssMiB')).toFixed(0)} MiB`);
      const parTouche = FRAPPES.map((_, i) => median(p.resultats.map((r) => r.frappes[i])));
      const nomTouche = (t) => (t === BACKSPACE ? '⌫' : t);
      console.log(`  each key, median over runs  ${FRAPPES.map((t, i) => `${nomTouche(t)} ${Math.round(parTouche[i])}`).join(', ')}`);
      const phases = p.resultats.flatMap((r) => r.phases);
      const phase = (cle) => `${Math.round(median(phases.map((f) => f[cle])))} / ${Math.round(Math.max(...phases.map((f) => f[cle])))}`;
      console.log(`  a key's time (median / max) event ${phase('evenement')}, render ${phase('rendu')}, other tasks ${phase('attente')}, layout and paint ${phase('peinture')}`);
      console.log(`  counts after each key       ${p.resultats[0].comptes.join(' | ')}`);
    }
    for (let i = 0; i < series.length; i += 2) {
      const [a, b] = [series[i], series[i + 1]];
      const pin = [a, b].map((p) => median(p.resultats.map((r) => r.pin)));
      console.log(`start ratio [${b.nom}] / [${a.nom}]: ${(pin[1] / pin[0]).toFixed(2)}`);
    }
  }

  if (mesurerPartage) {
    for (const p of profils) {
      const { bascule, sauvegardes } = await partage(p);
      const col = (cle) => sauvegardes.map((x) => x[cle]);
      console.log(`\nsharing in the window [${p.nom}]: switch on ${ms(bascule.ms)}, longest gap ${ms(bascule.ecart)}`);
      console.log(`  ${SAUVEGARDES} edits saved from the form: list shown again ${resume(col('liste'))}`);
      console.log(`  save → LAN server holds it  ${resume(col('serveur'))}  [${col('serveur').map((v) => v.toFixed(0)).join(', ')}]`);
      console.log(`  longest gap, save to push   ${resume(col('ecart'))}`);
    }
  }

  if (mesurerLectures) {
    const { lus, tours } = await lectures(profils[1]);
    if (typeof tours === 'string') throw new Error(tours);
    for (const [i, m] of lus.entries()) {
      if (typeof m === 'string') throw new Error(m);
      console.log(`\nreads of the ${m[0].lignes}-record store ${['ventes_avicoles', 'bandes_poulailler'][i]} in the window (3 each, in turn):`);
      for (const l of m) console.log(`  ${l.nom.padEnd(54)} ${l.ms.map((v) => v.toFixed(0)).join(' / ')} ms, longest gap ${Math.round(Math.max(...l.ecartMaxMs))} ms (${l.lignes})`);
    }
    console.log(`breakdown of a first opening (median of ${tours.length}):`);
    for (const nom of Object.keys(tours[0])) console.log(`  ${nom.padEnd(54)} ${median(tours.map((t) => t[nom])).toFixed(0)} ms [${tours.map((t) => t[nom].toFixed(0)).join(', ')}]`);
  }
} finally {
  for (const p of profils) await p.pilote.arreter();
}
