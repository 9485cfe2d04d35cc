// What the browser benchmarks share: Debian's Chromium kept off every network
// but loopback, Vite bundles of an entry file, an empty loopback page for
// IndexedDB, the harness, and the figures' formatting.
import { execFileSync, spawn } from 'node:child_process';
import { mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { createServer } from 'node:http';
import { cpus, tmpdir, totalmem } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { createInterface } from 'node:readline';
import { fileURLToPath } from 'node:url';
import { build } from 'vite';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '..');

/** The end-to-end tests' flags: Debian's Chromium kept off every network but loopback. */
export const chromiumArgs = JSON.parse(readFileSync(join(root, 'e2e', 'support', 'chromium-args.json'), 'utf8'));

export const chromiumLaunch = { executablePath: '/usr/bin/chromium', args: chromiumArgs };

/** Bundles `entry` into one script defining `window[name]`, with the CSS it imports. */
export async function bundle(entry, name) {
  const outDir = mkdtempSync(join(tmpdir(), 'kestor-bench-'));
  try {
    await build({
      configFile: false,
      logLevel: 'silent',
      oxc: { jsx: { runtime: 'automatic', importSource: 'preact' } },
      build: { outDir, write: true, lib: { entry, name, formats: ['iife'], fileName: () => 'bench.js' } },
    });
    const style = readdirSync(outDir)
      .filter((f) => f.endsWith('.css'))
      .map((f) => readFileSync(join(outDir, f), 'utf8'))
      .join('\n');
    return { script: readFileSync(join(outDir, 'bench.js'), 'utf8'), style };
  } finally {
    rmSync(outDir, { recursive: true, force: true });
  }
}

/** IndexedDB needs a real origin: an empty page from a loopback server. Resolves with its server and URL. */
export function servirPageVide() {
  const server = createServer((_req, res) => {
    res.writeHead(200, { 'content-type': 'text/html; charset=utf-8' });
    res.end('<!doctype html><html lang="fr" data-theme="clair"><meta charset="utf-8"><title>bench</title><body></body></html>');
  });
  return new Promise((ok) => server.listen(0, '127.0.0.1', () => ok({ server, url: `http://127.0.0.1:${server.address().port}/` })));
}

/**
 * Starts scripts/harness --no-bridge (or with its bridge when asked) without
 * building (KESTOR_BUILD_DIR, default build-test) with its user folders in a
 * fresh temp directory.
 */
export async function demarrerHarness({ pont = false } = {}) {
  const home = mkdtempSync(join(tmpdir(), 'kestor-bench-home-'));
  const env = {
    ...process.env,
    HOME: home,
    XDG_DATA_HOME: join(home, 'data'),
    XDG_CACHE_HOME: join(home, 'cache'),
    XDG_CONFIG_HOME: join(home, 'config'),
    KESTOR_HARNESS_NO_BUILD: '1',
    KESTOR_BUILD_DIR: process.env.KESTOR_BUILD_DIR ?? join(root, 'build-test'),
  };
  const child = spawn(join(root, 'scripts', 'harness'), pont ? [] : ['--no-bridge'], { env, stdio: ['ignore', 'pipe', 'inherit'] });
  const url = await new Promise((ok, ko) => {
    createInterface({ input: child.stdout }).once('line', ok);
    child.once('exit', (code) => ko(new Error(`kestor-harness ended (${code})`)));
  });
  return {
    url,
    home,
    async stop() {
      if (child.exitCode === null) {
        const fin = new Promise((r) => child.once('exit', r));
        child.kill('SIGTERM');
        await fin;
      }
      rmSync(home, { recursive: true, force: true });
    },
  };
}

export const median = (values) => {
  const s = [...values].sort((a, b) => a - b);
  const mid = Math.floor(s.length / 2);
  return s.length % 2 ? s[mid] : (s[mid - 1] + s[mid]) / 2;
};

/** The first line of every run: date, machine and browser. */
export function machine() {
  const version = execFileSync('/usr/bin/chromium', ['--version'], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] }).trim();
  return `${new Date().toISOString().slice(0, 16)}Z, ${cpus().length} cores ${cpus()[0]?.model ?? ''}, ${Math.round(totalmem() / 2 ** 30)} GiB, ${version}`;
}
