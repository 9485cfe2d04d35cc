// Backup and package benchmark: 20 000 records seeded into Chromium's
// IndexedDB, then the real encrypted backup (export as a browser download and
// on the desktop host's path, restore) and the real package export and import
// (20 000 incoming records into a device holding 20 000), bundled with Vite
// and run in Debian's headless Chromium on a loopback page.
//   node bench/sauvegarde/sauvegarde.mjs [RECORDS]
import { chromium } from '@playwright/test';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { bundle, chromiumLaunch, machine, servirPageVide } from '../support.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const n = Number(process.argv[2] ?? 20_000);

const mo = (octets) => `${(octets / 2 ** 20).toFixed(1)} MiB`;
function ligne(nom, m) {
  const progression = m.premiereProgressionMs === null ? 'none' : `${m.premiereProgressionMs.toFixed(0)} ms`;
  console.log(
    `${nom}: ${(m.ms / 1000).toFixed(2)} s, ${mo(m.octets)}, JS heap ${m.tasAvantMo.toFixed(0)} → peak ${m.tasMaxMo.toFixed(0)} MiB, ` +
      `longest block ${m.blocageMaxMs.toFixed(0)} ms (${m.etapeBlocage}), first progress ${progression}`,
  );
  console.log(`  steps: ${m.etapes.map(([e, t]) => `${e} ${(t / 1000).toFixed(2)} s`).join(', ')}`);
  console.log(`  « ${m.message} »`);
}

const { script } = await bundle(join(here, 'entree.ts'), 'KestorBenchSauvegarde');
const { server, url } = await servirPageVide();
// Precise heap figures instead of Chromium's rounded ones, and a collection before each measure.
const browser = await chromium.launch({
  ...chromiumLaunch,
  args: [...chromiumLaunch.args, '--enable-precise-memory-info', '--js-flags=--expose-gc'],
});
try {
  console.log(machine());
  const page = await browser.newPage();
  await page.goto(url);
  await page.evaluate(script);
  await page.evaluate((count) => window.KestorBenchSauvegarde.preparer(count), n);
  console.log(`${n} records in the five module tables`);
  ligne('backup export (browser download)', await page.evaluate(() => window.KestorBenchSauvegarde.exporterNavigateur()));
  ligne('backup export (desktop host path, page side)', await page.evaluate(() => window.KestorBenchSauvegarde.exporterHote()));
  ligne('backup restore', await page.evaluate(() => window.KestorBenchSauvegarde.restaurer()));
  ligne('package export', await page.evaluate(() => window.KestorBenchSauvegarde.exporterPaquetNavigateur()));
  ligne(`package import (${n} incoming into ${n})`, await page.evaluate((count) => window.KestorBenchSauvegarde.importerPaquetDistant(count), n));
} finally {
  await browser.close();
  server.close();
}
