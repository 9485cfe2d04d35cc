// Derives the application's logo files from the header logo SVG:
// favicon.svg (a copy) and the PNG icons, rasterised by rsvg-convert
// (Debian package librsvg2-bin: `apt-get install librsvg2-bin`).
// Run with `npm run logos` after editing the SVG; commit the results.
import { execFileSync } from 'node:child_process';
import { copyFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const publicDir = join(dirname(fileURLToPath(import.meta.url)), '..', 'assets', 'public');
const source = join(publicDir, 'medias', 'logos', 'kestor-plumora.svg');

const PNG = [
  { fichier: join(publicDir, 'icon-256.png'), taille: 256 },
  { fichier: join(publicDir, 'icon-512.png'), taille: 512 },
  { fichier: join(publicDir, 'medias', 'logos', 'kestor-plumora-512.png'), taille: 512 },
];

try {
  execFileSync('rsvg-convert', ['--version'], { stdio: 'ignore' });
} catch {
  throw new Error('rsvg-convert introuvable : installez le paquet Debian librsvg2-bin.');
}

copyFileSync(source, join(publicDir, 'favicon.svg'));
for (const { fichier, taille } of PNG) {
  execFileSync('rsvg-convert', ['--width', String(taille), '--height', String(taille), '--format', 'png', '--output', fichier, source]);
  console.log(`${fichier} (${taille} px)`);
}
