import { build } from 'vite';
import { readFileSync, mkdtempSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';

const cache = new Map<string, string>();

/** Bundles one entry file into a script defining `window[name]`. */
async function bundle(entry: string, name: string): Promise<string> {
  const known = cache.get(entry);
  if (known) return known;
  const outDir = mkdtempSync(join(tmpdir(), 'kestor-bundle-'));
  await build({
    configFile: false,
    logLevel: 'silent',
    oxc: { jsx: { runtime: 'automatic', importSource: 'preact' } },
    build: {
      outDir,
      write: true,
      minify: false,
      lib: { entry: resolve(__dirname, entry), name, formats: ['iife'], fileName: () => 'bundle.js' },
    },
  });
  const code = readFileSync(join(outDir, 'bundle.js'), 'utf8');
  cache.set(entry, code);
  return code;
}

/**
 * The client's real host wrappers (save file, WhatsApp) bundled as one script
 * that defines `window.KestorHote`, so tests can call them inside a page served
 * by the harness. The app bundle does not export them.
 */
export function hostWrappersScript(): Promise<string> {
  return bundle('wrappers-entry.ts', 'KestorHote');
}

/** The real date field, mountable with `window.KestorDate.monterChampDate()`. */
export function dateFieldScript(): Promise<string> {
  return bundle('date-entry.tsx', 'KestorDate');
}
