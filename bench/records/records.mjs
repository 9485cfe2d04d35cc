// Records benchmark: the real record store and journal, bundled with Vite and
// run in Debian's Chromium against its real IndexedDB, on a page served from
// 127.0.0.1. Prints records/second for 10 000 one-by-one saves and for reading
// the 10 000-record table back, and entries/second for verifying the
// 10 000-entry journal those saves wrote.
//   node bench/records/records.mjs [RECORDS] [REPETITIONS]
import { chromium } from '@playwright/test';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { createServer } from 'node:http';
import { cpus, tmpdir, totalmem } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { build } from 'vite';

const here = dirname(fileURLToPath(import.meta.url));
const n = Number(process.argv[2] ?? 10_000);
const repetitions = Number(process.argv[3] ?? 5);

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
  const outDir = mkdtempSync(join(tmpdir(), 'kestor-bench-records-'));
  try {
    await build({
      configFile: false,
      logLevel: 'silent',
      build: {
        outDir,
        write: true,
        lib: { entry: join(here, 'entree.ts'), name: 'KestorBenchRecords', formats: ['iife'], fileName: () => 'bench.js' },
      },
    });
    return readFileSync(join(outDir, 'bench.js'), 'utf8');
  } finally {
    rmSync(outDir, { recursive: true, force: true });
  }
}

// IndexedDB needs a real origin: an empty page from a loopback server.
function serve() {
  const server = createServer((_req, res) => {
    res.writeHead(200, { 'content-type': 'text/html; charset=utf-8' });
    res.end('<!doctype html><meta charset="utf-8"><title>bench</title>');
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};
const perSecond = (count, ms) => Math.round((count * 1000) / ms);

const script = await bundle();
const server = await serve();
const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: chromiumArgs });
try {
  const page = await browser.newPage();
  await page.goto(`http://127.0.0.1:${server.address().port}/`);
  await page.evaluate(script);
  const m = await page.evaluate(([count, reps]) => window.KestorBenchRecords.mesurer(count, reps), [n, repetitions]);

  const version = execFileSync('/usr/bin/chromium', ['--version'], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] }).trim();
  console.log(`${new Date().toISOString().slice(0, 16)}Z, ${cpus().length} cores ${cpus()[0]?.model ?? ''}, ${Math.round(totalmem() / 2 ** 30)} GiB, ${version}`);
  console.log(`save ${m.enregistrements} records one by one: ${(m.sauvegardeMs / 1000).toFixed(1)} s, ${perSecond(m.enregistrements, m.sauvegardeMs)} records/s`);
  const lecture = median(m.lecturesMs);
  console.log(`read the ${m.enregistrements}-record table (median of ${repetitions}): ${lecture.toFixed(0)} ms, ${perSecond(m.enregistrements, lecture)} records/s [${m.lecturesMs.map((v) => v.toFixed(0)).join(', ')}]`);
  const verification = median(m.verificationsMs);
  console.log(`verify the ${m.entreesJournal}-entry journal (median of ${repetitions}): ${verification.toFixed(0)} ms, ${perSecond(m.entreesJournal, verification)} entries/s [${m.verificationsMs.map((v) => v.toFixed(0)).join(', ')}]`);
} finally {
  await browser.close();
  server.close();
}
