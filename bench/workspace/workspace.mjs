// Module screen benchmark: 20 000 sales seeded through the real record store
// into Chromium's IndexedDB, then the real module screen (bundled with Vite)
// opened and searched in Debian's headless Chromium on a loopback page.
// Prints the time to open the screen until its list is painted, and the time
// from a keystroke in the search field to the painted list.
//   node bench/workspace/workspace.mjs [RECORDS] [OPENINGS]
//   node bench/workspace/workspace.mjs [RECORDS] [TIMES] --lectures
// --lectures times raw reads of the seeded store instead (as bench/window.sh
// does in the real window), TIMES each in turn.
import { chromium } from '@playwright/test';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { bundle, chromiumLaunch, machine, median, servirPageVide } from '../support.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const args = process.argv.slice(2).filter((a) => !a.startsWith('--'));
const n = Number(args[0] ?? 20_000);
const ouvertures = Number(args[1] ?? 5);
const seulementLectures = process.argv.includes('--lectures');

const ms = (v) => `${v.toFixed(0)} ms`;

// Typed after a one-second pause: each of these narrows or widens the list; Backspace widens it back to 20 000.
const FRAPPES = [...'mabiala', ...'Backspace '.repeat(7).trim().split(' '), ...'poto', ...'Backspace '.repeat(4).trim().split(' ')];

const { script, style } = await bundle(join(here, 'entree.tsx'), 'KestorBenchModule');
const { server, url } = await servirPageVide();
const browser = await chromium.launch(chromiumLaunch);
try {
  console.log(machine());
  for (const [nom, largeur, hauteur] of [['desktop', 1280, 800], ['phone', 360, 740]]) {
    const context = await browser.newContext({ viewport: { width: largeur, height: hauteur } });
    const page = await context.newPage();
    await page.goto(url);
    await page.addStyleTag({ content: style });
    await page.evaluate(script);
    const semis = await page.evaluate((count) => window.KestorBenchModule.semer(count), n);
    console.log(`\n[${nom} ${largeur}×${hauteur}] seeded ${n} sales through the record store in ${(semis / 1000).toFixed(1)} s`);
    if (seulementLectures) {
      for (const table of ['ventes_avicoles', 'bandes_poulailler']) {
        const m = await page.evaluate(([t, fois]) => window.KestorBenchModule.lectures(t, fois), [table, ouvertures]);
        console.log(`reads of the ${m[0].lignes}-record store ${table} (${ouvertures} each, in turn):`);
        for (const l of m) console.log(`  ${l.nom.padEnd(54)} ${l.ms.map((v) => v.toFixed(0)).join(' / ')} ms, longest gap ${Math.round(Math.max(...l.ecartMaxMs))} ms (${l.lignes})`);
      }
      const tours = await page.evaluate((fois) => window.KestorBenchModule.decomposer(fois), ouvertures);
      console.log(`breakdown of a first opening (median of ${tours.length}):`);
      for (const nom of Object.keys(tours[0])) console.log(`  ${nom.padEnd(54)} ${median(tours.map((t) => t[nom])).toFixed(0)} ms [${tours.map((t) => t[nom].toFixed(0)).join(', ')}]`);
      await context.close();
      break;
    }

    // Each round: the module opened as for the first time (the table read), then opened again.
    const premieres = [];
    const encore = [];
    for (let i = 0; i < ouvertures; i += 1) {
      premieres.push(await page.evaluate(() => window.KestorBenchModule.ouvrir(true)));
      encore.push(await page.evaluate(() => window.KestorBenchModule.ouvrir(false)));
    }
    const etat = await page.evaluate(() => window.KestorBenchModule.etat());
    for (const [quand, temps] of [['first', premieres], ['again', encore]]) {
      console.log(`open (${quand}) until the list is painted (median of ${ouvertures}): ${ms(median(temps.map((t) => t.ms)))} [${temps.map((t) => t.ms.toFixed(0)).join(', ')}]; longest task ${ms(Math.max(...temps.map((t) => t.tacheMaxMs)))}`);
    }
    console.log(`${etat.lignes} rows in the DOM for "${etat.compte}"`);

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
