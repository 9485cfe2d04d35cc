// Records benchmark: the real record store and journal, bundled with Vite and
// run in Debian's Chromium against its real IndexedDB, on a page served from
// 127.0.0.1. Prints records/second for 10 000 one-by-one saves and for reading
// the 10 000-record table back, and entries/second for verifying the
// 10 000-entry journal those saves wrote.
//   node bench/records/records.mjs [RECORDS] [REPETITIONS]
import { chromium } from '@playwright/test';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { bundle, chromiumLaunch, machine, median, servirPageVide } from '../support.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const n = Number(process.argv[2] ?? 10_000);
const repetitions = Number(process.argv[3] ?? 5);

const perSecond = (count, ms) => Math.round((count * 1000) / ms);

const { script } = await bundle(join(here, 'entree.ts'), 'KestorBenchRecords');
const { server, url } = await servirPageVide();
const browser = await chromium.launch(chromiumLaunch);
try {
  const page = await browser.newPage();
  await page.goto(url);
  await page.evaluate(script);
  const m = await page.evaluate(([count, reps]) => window.KestorBenchRecords.mesurer(count, reps), [n, repetitions]);

  console.log(machine());
  console.log(`save ${m.enregistrements} records one by one: ${(m.sauvegardeMs / 1000).toFixed(1)} s, ${perSecond(m.enregistrements, m.sauvegardeMs)} records/s`);
  const lecture = median(m.lecturesMs);
  console.log(`read the ${m.enregistrements}-record table (median of ${repetitions}): ${lecture.toFixed(0)} ms, ${perSecond(m.enregistrements, lecture)} records/s [${m.lecturesMs.map((v) => v.toFixed(0)).join(', ')}]`);
  const verification = median(m.verificationsMs);
  console.log(`verify the ${m.entreesJournal}-entry journal (median of ${repetitions}): ${verification.toFixed(0)} ms, ${perSecond(m.entreesJournal, verification)} entries/s [${m.verificationsMs.map((v) => v.toFixed(0)).join(', ')}]`);
} finally {
  await browser.close();
  server.close();
}
