// Lock-screen benchmark: Debian's Chromium loads the client from the harness
// (the host's real asset serving), on a device that already has its owner
// account but no session, as at every start of the application. Measures, in
// the page's own clock (0 = navigation start):
//   - lock screen interactive: the PIN field is on screen and has the focus;
//   - unlock: from the press of "Déverrouiller l'application" to the signed-in
//     view on screen (PBKDF2 600 000 included, and the database reads after it);
// once at full speed and once with the CPU slowed 4× (CDP), as a stand-in for
// a modest PC.
//   node bench/compte/compte.mjs [RUNS]
// Uses KESTOR_BUILD_DIR (default build-test) for the harness, without building.
import { chromium } from '@playwright/test';
import { chromiumLaunch, demarrerHarness, machine, median } from '../support.mjs';

const runs = Number(process.argv[2] ?? 5);
const PIN = '482913';

// Watches the page from its first script: the instant the PIN field holds the
// focus, the press of the unlock button, and the instant the signed-in view
// appears, all as performance.now() (milliseconds since navigation start).
const SONDE = `(() => {
  const m = (window.__mesures = {});
  const observer = new MutationObserver(() => {
    const pin = document.querySelector('[data-testid="login-pin"]');
    if (m.verrouInteractif === undefined && pin !== null && document.activeElement === pin) m.verrouInteractif = performance.now();
    if (m.session === undefined && document.querySelector('[data-testid="accueil"]') !== null) m.session = performance.now();
  });
  const demarrer = () => observer.observe(document.documentElement, { childList: true, subtree: true, attributes: true });
  // Focus moves without a DOM change: watch it too.
  document.addEventListener('focusin', (e) => {
    if (m.verrouInteractif === undefined && e.target instanceof Element && e.target.matches('[data-testid="login-pin"]')) m.verrouInteractif = performance.now();
  }, true);
  document.addEventListener('click', (e) => {
    if (e.target instanceof Element && e.target.closest('[data-testid="bouton-deverrouiller"]')) m.clic = performance.now();
  }, true);
  if (document.documentElement) demarrer(); else document.addEventListener('readystatechange', demarrer, { once: true });
})();`;

const resume = (values) =>
  `${median(values).toFixed(0)} ms (${Math.min(...values).toFixed(0)}–${Math.max(...values).toFixed(0)})`;

const harness = await demarrerHarness();
const browser = await chromium.launch(chromiumLaunch);
try {
  // The device's data: the owner made once through the first-start screen.
  const creation = await browser.newContext();
  const page0 = await creation.newPage();
  await page0.goto(harness.url);
  await page0.getByTestId('champ-pin').fill(PIN);
  await page0.getByTestId('bouton-creer-proprietaire').click();
  await page0.getByTestId('accueil').waitFor({ timeout: 30_000 });
  const donnees = await creation.storageState({ indexedDB: true });
  await creation.close();

  console.log(machine());

  for (const ralenti of [1, 4]) {
    const dcl = [];
    const verrou = [];
    const deverrouillage = [];
    const pbkdf2 = [];
    // One unmeasured run first: Chromium's own caches warm up as they would after the first start.
    for (let i = 0; i <= runs; i += 1) {
      // A new context on the same stored data: no session marker, as at a new start.
      const contexte = await browser.newContext({ storageState: donnees });
      const page = await contexte.newPage();
      const cdp = await contexte.newCDPSession(page);
      await cdp.send('Emulation.setCPUThrottlingRate', { rate: ralenti });
      await page.addInitScript({ content: SONDE });
      await page.goto(harness.url);
      await page.waitForFunction(() => window.__mesures.verrouInteractif !== undefined);
      await page.getByTestId('login-pin').fill(PIN);
      await page.getByTestId('bouton-deverrouiller').click();
      await page.waitForFunction(() => window.__mesures.session !== undefined, null, { timeout: 60_000 });
      const m = await page.evaluate(() => ({
        ...window.__mesures,
        dcl: performance.getEntriesByType('navigation')[0].domContentLoadedEventEnd,
      }));
      // PBKDF2 alone, the same call the lock screen makes (Web Crypto, 600 000 iterations).
      const seul = await page.evaluate(async () => {
        const cle = await crypto.subtle.importKey('raw', new TextEncoder().encode('482913'), 'PBKDF2', false, ['deriveBits']);
        const t0 = performance.now();
        await crypto.subtle.deriveBits({ name: 'PBKDF2', hash: 'SHA-256', salt: new Uint8Array(16), iterations: 600000 }, cle, 256);
        return performance.now() - t0;
      });
      await contexte.close();
      if (i === 0) continue;
      dcl.push(m.dcl);
      verrou.push(m.verrouInteractif);
      deverrouillage.push(m.session - m.clic);
      pbkdf2.push(seul);
    }
    const total = verrou.map((v, i) => v + deverrouillage[i]);
    const nom = ralenti === 1 ? 'Chromium' : `Chromium, CPU ${ralenti}× slower`;
    console.log(`${nom}, median of ${runs} (min–max):`);
    console.log(`  navigation start → DOMContentLoaded: ${resume(dcl)}`);
    console.log(`  navigation start → lock screen interactive: ${resume(verrou)}`);
    console.log(`  unlock press → signed-in view (PBKDF2 included): ${resume(deverrouillage)}`);
    console.log(`  sum, without the typing: ${resume(total)}`);
    console.log(`  PBKDF2 600 000 alone: ${resume(pbkdf2)}`);
  }
} finally {
  await browser.close();
  await harness.stop();
}
