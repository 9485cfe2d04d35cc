import { defineConfig } from '@playwright/test';
// Debian's Chromium only; the flags (shared with the benchmarks) keep it off
// every network but loopback.
import chromiumArgs from './e2e/support/chromium-args.json';

export default defineConfig({
  testDir: 'e2e',
  testMatch: '**/*.spec.ts',
  outputDir: 'e2e/artifacts/results',
  fullyParallel: false,
  workers: 2,
  retries: 0,
  reporter: [['list']],
  // Room for a tenfold slow-down on a busy machine (a loaded CI run); a quiet
  // run finishes each test in a fraction of it.
  timeout: 300_000,
  expect: { timeout: 50_000 },
  use: {
    browserName: 'chromium',
    launchOptions: { executablePath: '/usr/bin/chromium', args: chromiumArgs },
    locale: 'fr-FR',
    acceptDownloads: true,
  },
});
