// Documents benchmark: the real builders and PDF engine, bundled by Vite with
// the engine and its fonts as separate lazy chunks (as in the application),
// served from 127.0.0.1 and run in Debian's headless Chromium. Prints the
// time of the first one-page PDF (engine fetched and started), of later ones,
// and of list statements of 1 000 and 5 000 sales, with their page counts
// (read by pdfinfo) and the longest stall of the page while rendering; and
// the A4 preview's first paint of the 1 000-sale statement.
//   node bench/documents/documents.mjs [REPETITIONS]
import { chromium } from '@playwright/test';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { dirname, extname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { build } from 'vite';
import { chromiumLaunch, machine, median } from '../support.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const repetitions = Number(process.argv[2] ?? 5);

const outDir = mkdtempSync(join(tmpdir(), 'kestor-bench-doc-'));
await build({
  configFile: false,
  logLevel: 'silent',
  oxc: { jsx: { runtime: 'automatic', importSource: 'preact' } },
  // As in the application: the worker loads the engine and its fonts as chunks of their own.
  worker: { format: 'es' },
  build: { outDir, write: true, lib: { entry: join(here, 'entree.ts'), formats: ['es'], fileName: () => 'bench.js' } },
});

const types = { '.js': 'application/javascript', '.mjs': 'application/javascript', '.css': 'text/css', '.svg': 'image/svg+xml', '.html': 'text/html; charset=utf-8' };
// The preview's style sheets, as Vite emits them beside the bundle.
const feuilles = readdirSync(outDir).filter((f) => f.endsWith('.css')).map((f) => `<link rel="stylesheet" href="./${f}">`).join('');
const server = createServer((req, res) => {
  if (req.url === '/') {
    res.writeHead(200, { 'content-type': types['.html'] });
    res.end('<!doctype html><html lang="fr"><meta charset="utf-8"><title>bench</title>' + feuilles + '<body><script type="module">import * as b from "./bench.js"; window.KestorBenchDocuments = b;</script></body></html>');
    return;
  }
  try {
    const chemin = (req.url ?? '').replace(/^\/+/, '');
    // The preview's icons come from the client's public files, as in the application.
    const corps = readFileSync(chemin.startsWith('icones/') ? join(here, '../../client/assets/public', chemin) : join(outDir, chemin));
    res.writeHead(200, { 'content-type': types[extname(req.url ?? '')] ?? 'application/octet-stream' });
    res.end(corps);
  } catch {
    res.writeHead(404);
    res.end();
  }
});
await new Promise((ok) => server.listen(0, '127.0.0.1', ok));
const url = `http://127.0.0.1:${server.address().port}/`;

function pages(base64) {
  const chemin = join(outDir, 'mesure.pdf');
  writeFileSync(chemin, Buffer.from(base64, 'base64'));
  return Number(/^Pages:\s+(\d+)/m.exec(execFileSync('pdfinfo', [chemin], { encoding: 'utf8' }))?.[1]);
}

const browser = await chromium.launch(chromiumLaunch);
try {
  const page = await browser.newPage();
  page.on('pageerror', (e) => console.error(`page error: ${e.message}`));
  page.on('requestfailed', (r) => console.error(`request failed: ${r.url()}`));
  page.on('response', (r) => {
    if (r.status() >= 400) console.error(`${r.status()} ${r.url()}`);
  });
  await page.goto(url);
  await page.waitForFunction(() => window.KestorBenchDocuments !== undefined);
  const sansTexte = ({ base64, ...reste }) => ({ ...reste, pages: pages(base64), octets: Math.round((base64.length * 3) / 4) });
  const appel = async (nom, ...args) => sansTexte(await page.evaluate(([n, a]) => window.KestorBenchDocuments[n](...a), [nom, args]));

  console.log(machine());
  const premiere = await appel('fiche');
  console.log(`first one-page sheet (engine fetched and started): ${premiere.renduMs.toFixed(0)} ms, longest stall ${premiere.plusLongBlocageMs.toFixed(0)} ms`);
  const suivantes = [];
  for (let i = 0; i < repetitions; i += 1) suivantes.push((await appel('fiche')).renduMs);
  console.log(`later one-page sheets (median of ${repetitions}): ${median(suivantes).toFixed(0)} ms [${suivantes.map((v) => v.toFixed(0)).join(', ')}]`);
  const surLaPage = [];
  for (let i = 0; i < 3; i += 1) surLaPage.push(await appel('etatSurLaPage', 1000));
  console.log(
    `for comparison, the 1000-sale statement rendered on the page's thread: ${median(surLaPage.map((e) => e.renduMs)).toFixed(0)} ms` +
      ` [${surLaPage.map((e) => e.renduMs.toFixed(0)).join(', ')}], longest stall ${Math.max(...surLaPage.map((e) => e.plusLongBlocageMs)).toFixed(0)} ms`,
  );
  const apercus = [];
  for (let i = 0; i < 3; i += 1) apercus.push(await page.evaluate(() => window.KestorBenchDocuments.apercu(1000)));
  console.log(
    `A4 preview of the 1000-sale statement, first paint: ${median(apercus.map((a) => a.premierAffichageMs)).toFixed(0)} ms` +
      ` [${apercus.map((a) => a.premierAffichageMs.toFixed(0)).join(', ')}], ${apercus[0].lignes} rows on its first sheet, longest stall ${Math.max(...apercus.map((a) => a.plusLongBlocageMs)).toFixed(0)} ms`,
  );
  for (const n of [1000, 5000]) {
    const essais = [];
    for (let i = 0; i < (n > 1000 ? 1 : 3); i += 1) essais.push(await appel('etat', n));
    const m = essais[essais.length - 1];
    console.log(
      `list statement of ${n} sales, landscape: content ${m.contenuMs.toFixed(0)} ms + engine document ${m.constructionMs.toFixed(0)} ms, render ${median(essais.map((e) => e.renduMs)).toFixed(0)} ms` +
        ` [${essais.map((e) => e.renduMs.toFixed(0)).join(', ')}], ${m.pages} pages, ${(m.octets / 1024).toFixed(0)} KiB, longest stall ${Math.max(...essais.map((e) => e.plusLongBlocageMs)).toFixed(0)} ms`,
    );
  }
} finally {
  await browser.close();
  server.close();
  rmSync(outDir, { recursive: true, force: true });
}
