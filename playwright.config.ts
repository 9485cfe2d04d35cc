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
  timeout: 30_000,
  use: {
    browserName: 'chromium',
    launchOptions: { executablePath: '/usr/bin/chromium', args: chromiumArgs },
    locale: 'fr-FR',
    acceptDownloads: true,
  },
});
