import { build } from 'vite';
import { readFileSync, mkdtempSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';

let cached: string | undefined;

/**
 * The client's real host wrappers (save file, WhatsApp) bundled as one script
 * that defines `window.KestorHote`, so tests can call them inside a page served
 * by the harness. The app bundle does not export them.
 */
export async function hostWrappersScript(): Promise<string> {
  if (cached) return cached;
  const outDir = mkdtempSync(join(tmpdir(), 'kestor-wrappers-'));
  await build({
    configFile: false,
    logLevel: 'silent',
    build: {
      outDir,
      write: true,
      minify: false,
      lib: {
        entry: resolve(__dirname, 'wrappers-entry.ts'),
        name: 'KestorHote',
        formats: ['iife'],
        fileName: () => 'hote.js',
      },
    },
  });
  cached = readFileSync(join(outDir, 'hote.js'), 'utf8');
  return cached;
}
