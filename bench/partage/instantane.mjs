// The owner's sharing snapshot with a large farm, on the page: the real
// builder (bench/partage/entree.ts) bundled with Vite, served from 127.0.0.1
// and run in Debian's headless Chromium against its own IndexedDB.
//   node bench/partage/instantane.mjs [RECORDS] [RUNS]
import { chromium } from '@playwright/test';
import { dirname, join } from 'node:path';
import { loadavg } from 'node:os';
import { fileURLToPath } from 'node:url';
import { bundle, chromiumLaunch, machine, median, servirPageVide } from '../support.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const n = Number(process.argv[2] ?? 20_000);
const essais = Number(process.argv[3] ?? 5);

const { script } = await bundle(join(here, 'entree.ts'), 'KestorBenchPartage');
const { server, url } = await servirPageVide();
const browser = await chromium.launch(chromiumLaunch);
try {
  console.log(machine());
  console.log(`load average: ${loadavg().map((l) => l.toFixed(1)).join(' / ')}`);
  const page = await browser.newPage();
  await page.goto(url);
  await page.evaluate(script);
  await page.evaluate((count) => window.KestorBenchPartage.preparer(count), n);
  for (const [nom, fonction] of [
    ['snapshot built (read + sliced serialisation)', 'construire'],
    ['snapshot + bridge command text', 'avecPont'],
    ['same content, JSON.stringify in one piece', 'enUnMorceau'],
  ]) {
    const mesures = [];
    for (let i = 0; i < essais; i += 1) mesures.push(await page.evaluate((f) => window.KestorBenchPartage[f](), fonction));
    const m = (cle) => median(mesures.map((x) => x[cle])).toFixed(0);
    console.log(
      `${nom}, ${n} records, ${(mesures[0].octets / 2 ** 20).toFixed(1)} MiB: ${m('ms')} ms, longest task ${m('tacheMaxMs')} ms, ` +
        `longest timer gap ${m('blocageMaxMs')} ms (medians of ${essais}; longest task per run [${mesures.map((x) => x.tacheMaxMs.toFixed(0)).join(', ')}])`,
    );
  }
  console.log(`load average: ${loadavg().map((l) => l.toFixed(1)).join(' / ')}`);
} finally {
  await browser.close();
  server.close();
}
