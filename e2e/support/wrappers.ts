import { build } from 'vite';
import { readFileSync, readdirSync, mkdtempSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';

const cache = new Map<string, Bundle>();

export interface Bundle {
  script: string;
  /** The stylesheets the entry imports (empty when none). */
  style: string;
}

/** Bundles one entry file into a script defining `window[name]`, with the CSS it imports. */
async function bundleWithStyle(entry: string, name: string): Promise<Bundle> {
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
  const script = readFileSync(join(outDir, 'bundle.js'), 'utf8');
  const style = readdirSync(outDir)
    .filter((f) => f.endsWith('.css'))
    .map((f) => readFileSync(join(outDir, f), 'utf8'))
    .join('\n');
  const result = { script, style };
  cache.set(entry, result);
  return result;
}

async function bundle(entry: string, name: string): Promise<string> {
  return (await bundleWithStyle(entry, name)).script;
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

/**
 * The real module screen with its stylesheet, mountable with
 * `window.KestorModule.monter()` with any role, training flag or collaborator
 * inputs, without going through accounts; tests add its CSS as a style tag.
 */
export function moduleScreenBundle(): Promise<Bundle> {
  return bundleWithStyle('module-entry.tsx', 'KestorModule');
}

/** Seeds accounts with `window.KestorComptes.ajouterCompte()`. */
export function accountsScript(): Promise<string> {
  return bundle('comptes-entry.ts', 'KestorComptes');
}

/** Package export and import with the conflict dialog, as `window.KestorSync`, with its stylesheet. */
export function syncBundle(): Promise<Bundle> {
  return bundleWithStyle('sync-entry.tsx', 'KestorSync');
}
