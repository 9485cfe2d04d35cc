// Backup and package benchmark: 20 000 records seeded into Chromium's
// IndexedDB, then the real encrypted backup (export as a browser download and
// on the desktop host's path, restore) and the real package export and import
// (20 000 incoming records into a device holding 20 000), bundled with Vite
// and run in Debian's headless Chromium on a loopback page.
//   node bench/sauvegarde/sauvegarde.mjs [RECORDS] [--hote]
// With --hote, only the desktop host's path: once against a stand-in bridge
// on the empty page, once through the test harness's real bridge and file
// commands (KESTOR_BUILD_DIR, default build-test, not rebuilt). The harness's
// bridge is HTTP: each part is a fetch upload of about 2.7 MiB, which costs
// Chromium under Playwright about half a second of main thread here, even to
// a bare Node server; the window's bridge carries no such upload.
import { chromium } from '@playwright/test';
import { readdirSync, statSync } from 'node:fs';
import { loadavg } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { bundle, chromiumLaunch, demarrerHarness, machine, servirPageVide } from '../support.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const hoteSeul = process.argv.includes('--hote');
const n = Number(process.argv.slice(2).find((a) => !a.startsWith('--')) ?? 20_000);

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
const charge = () => `load average ${loadavg().map((l) => l.toFixed(2)).join(' ')}`;
try {
  console.log(machine());
  console.log(charge());
  const page = await browser.newPage();
  await page.goto(url);
  await page.evaluate(script);
  await page.evaluate((count) => window.KestorBenchSauvegarde.preparer(count), n);
  console.log(`${n} records in the five module tables`);
  if (!hoteSeul) {
    ligne('backup export (browser download)', await page.evaluate(() => window.KestorBenchSauvegarde.exporterNavigateur()));
  }
  ligne('backup export (desktop host path, page side)', await page.evaluate(() => window.KestorBenchSauvegarde.exporterHote()));
  if (!hoteSeul) {
    ligne('backup restore', await page.evaluate(() => window.KestorBenchSauvegarde.restaurer()));
    ligne('package export', await page.evaluate(() => window.KestorBenchSauvegarde.exporterPaquetNavigateur()));
    ligne(`package import (${n} incoming into ${n})`, await page.evaluate((count) => window.KestorBenchSauvegarde.importerPaquetDistant(count), n));
  } else {
    await page.close();
    // The application's own page, served by the harness with its bridge.
    const harness = await demarrerHarness({ pont: true });
    try {
      const hote = await browser.newPage();
      await hote.goto(harness.url);
      await hote.evaluate(script);
      await hote.evaluate((count) => window.KestorBenchSauvegarde.preparer(count), n);
      const m = await hote.evaluate(() => window.KestorBenchSauvegarde.exporterHoteReel());
      const dossier = join(harness.home, 'Documents', 'KESTOR Plumora');
      m.octets = readdirSync(dossier).reduce((t, f) => t + statSync(join(dossier, f)).size, 0);
      ligne('backup export (desktop host path through the harness, file on disk)', m);
    } finally {
      await harness.stop();
    }
  }
  console.log(charge());
} finally {
  await browser.close();
  server.close();
}
