// Module screen benchmark: 20 000 sales seeded through the real record store
// into Chromium's IndexedDB, then the real module screen (bundled with Vite)
// opened and searched in Debian's headless Chromium on a loopback page.
// Prints the time to open the screen until its list is painted, and the time
// from a keystroke in the search field to the painted list.
//   node bench/workspace/workspace.mjs [RECORDS] [OPENINGS]
import { chromium } from '@playwright/test';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { createServer } from 'node:http';
import { cpus, tmpdir, totalmem } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { build } from 'vite';

const here = dirname(fileURLToPath(import.meta.url));
const n = Number(process.argv[2] ?? 20_000);
const ouvertures = Number(process.argv[3] ?? 5);

const chromiumArgs = [
  '--no-sandbox',
  '--disable-gpu',
  '--disable-quic',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
  '--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1',
];

async function bundle() {
  const outDir = mkdtempSync(join(tmpdir(), 'kestor-bench-workspace-'));
  try {
    await build({
      configFile: false,
      logLevel: 'silent',
      oxc: { jsx: { runtime: 'automatic', importSource: 'preact' } },
      build: {
        outDir,
        write: true,
        lib: { entry: join(here, 'entree.tsx'), name: 'KestorBenchModule', formats: ['iife'], fileName: () => 'bench.js' },
      },
    });
    const css = readdirSync(outDir).filter((f) => f.endsWith('.css')).map((f) => readFileSync(join(outDir, f), 'utf8'));
    return { script: readFileSync(join(outDir, 'bench.js'), 'utf8'), style: css.join('\n') };
  } finally {
    rmSync(outDir, { recursive: true, force: true });
  }
}

// IndexedDB needs a real origin: an empty page from a loopback server.
function serve() {
  const server = createServer((_req, res) => {
    res.writeHead(200, { 'content-type': 'text/html; charset=utf-8' });
    res.end('<!doctype html><html lang="fr" data-theme="clair"><meta charset="utf-8"><title>bench</title><body></body></html>');
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};
const ms = (v) => `${v.toFixed(0)} ms`;

// Typed after a one-second pause: each of these narrows or widens the list; Backspace widens it back to 20 000.
const FRAPPES = [...'mabiala', ...'Backspace '.repeat(7).trim().split(' '), ...'poto', ...'Backspace '.repeat(4).trim().split(' ')];

const { script, style } = await bundle();
const server = await serve();
const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: chromiumArgs });
try {
  const version = execFileSync('/usr/bin/chromium', ['--version'], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] }).trim();
  console.log(`${new Date().toISOString().slice(0, 16)}Z, ${cpus().length} cores ${cpus()[0]?.model ?? ''}, ${Math.round(totalmem() / 2 ** 30)} GiB, ${version}`);
  for (const [nom, largeur, hauteur] of [['desktop', 1280, 800], ['phone', 360, 740]]) {
    const context = await browser.newContext({ viewport: { width: largeur, height: hauteur } });
    const page = await context.newPage();
    await page.goto(`http://127.0.0.1:${server.address().port}/`);
    await page.addStyleTag({ content: style });
    await page.evaluate(script);
    const semis = await page.evaluate((count) => window.KestorBenchModule.semer(count), n);
    console.log(`\n[${nom} ${largeur}×${hauteur}] seeded ${n} sales through the record store in ${(semis / 1000).toFixed(1)} s`);

    const temps = [];
    for (let i = 0; i < ouvertures; i += 1) temps.push(await page.evaluate(() => window.KestorBenchModule.ouvrir()));
    const etat = await page.evaluate(() => window.KestorBenchModule.etat());
    console.log(`open until the list is painted (median of ${ouvertures}): ${ms(median(temps.map((t) => t.ms)))} [${temps.map((t) => t.ms.toFixed(0)).join(', ')}]; longest task ${ms(Math.max(...temps.map((t) => t.tacheMaxMs)))}; ${etat.lignes} rows in the DOM for "${etat.compte}"`);

    await page.getByTestId('recherche-module1').focus();
    // Right after opening, the search texts may still be in preparation (idle time):
    // the first keystroke then builds the rest of them itself.
    await page.evaluate(() => window.KestorBenchModule.armerFrappe());
    await page.keyboard.press('k');
    const froide = await page.evaluate(() => window.KestorBenchModule.dureeFrappe());
    await page.keyboard.press('Backspace');
    console.log(`first keystroke right after opening: ${ms(froide)}`);
    // The time a user takes to reach the search field.
    await page.waitForTimeout(1000);
    const frappes = [];
    for (const touche of FRAPPES) {
      // Armed before the key is sent, so the listener is in place for it.
      await page.evaluate(() => window.KestorBenchModule.armerFrappe());
      await page.keyboard.press(touche);
      const duree = await page.evaluate(() => window.KestorBenchModule.dureeFrappe());
      const apres = await page.evaluate(() => window.KestorBenchModule.etat());
      frappes.push({ touche, duree, compte: apres.compte });
      await page.waitForTimeout(150);
    }
    const durees = frappes.map((f) => f.duree);
    console.log(`keystroke to painted list (median of ${durees.length}): ${ms(median(durees))}, max ${ms(Math.max(...durees))}`);
    console.log(frappes.map((f) => `  ${f.touche.padEnd(9)} ${f.duree.toFixed(0).padStart(4)} ms  ${f.compte}`).join('\n'));
    await context.close();
  }
} finally {
  await browser.close();
  server.close();
}
