import { defineConfig } from 'vitest/config';

// The built files are embedded into the host and served both from the
// kestor:// scheme and by the LAN server, so every URL in dist stays relative.
export default defineConfig({
  base: './',
  publicDir: 'assets/public',
  // Set explicitly: Vite 8 would otherwise take jsxImportSource from
  // tsconfig and could silently bundle another JSX runtime.
  oxc: {
    jsx: { runtime: 'automatic', importSource: 'preact' },
  },
  // The PDF engine's worker loads the engine and its fonts as chunks of their own, on first use.
  worker: { format: 'es' },
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    assetsDir: 'assets',
    // The host's CSP carries hash sources, which disable 'unsafe-inline':
    // the polyfill's inline script would be blocked.
    modulePreload: { polyfill: false },
    rolldownOptions: {
      output: {
        entryFileNames: 'assets/[name]-[hash].js',
        chunkFileNames: 'assets/[name]-[hash].js',
        assetFileNames: 'assets/[name]-[hash][extname]',
      },
    },
  },
  test: {
    environment: 'happy-dom',
    include: ['src/**/*.test.{ts,tsx}'],
    restoreMocks: true,
    unstubGlobals: true,
    setupFiles: ['src/testSetup.ts'],
    // Room for a tenfold slow-down on a busy machine; a quiet run takes a fraction of it.
    testTimeout: 60_000,
    hookTimeout: 60_000,
  },
});
