/**
 * Test helper (Node only): checks rendered PDFs with Debian's independent
 * tools, qpdf and poppler, rather than with the engine that wrote them.
 */
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

let dossier: string | null = null;
let compteur = 0;

/** Removes the written files, unless KESTOR_GARDER_PDF asks to keep them for a look. */
export function nettoyerPdf(): void {
  if (dossier === null) return;
  if (process.env.KESTOR_GARDER_PDF === undefined) rmSync(dossier, { recursive: true, force: true });
  else console.log(`PDF gardés dans ${dossier}`);
  dossier = null;
}

export interface PdfVerifie {
  chemin: string;
  pages: number;
  /** Page size in points, as pdfinfo reads it. */
  largeur: number;
  hauteur: number;
  /** The text of each page, laid out as on the page. */
  textes: string[];
}

function outil(nom: string, args: string[]): string {
  return execFileSync(nom, args, { encoding: 'utf8', maxBuffer: 64 * 1024 * 1024 });
}

/** Writes the PDF, requires `qpdf --check` to pass, and reads its size, pages and text. */
export function verifierPdf(base64: string, nom = 'document'): PdfVerifie {
  compteur += 1;
  dossier ??= mkdtempSync(join(tmpdir(), 'kestor-pdf-'));
  const chemin = join(dossier, `${String(compteur).padStart(2, '0')}-${nom}.pdf`);
  writeFileSync(chemin, Buffer.from(base64, 'base64'));
  // Exits non-zero (and so throws) on any structural error.
  outil('qpdf', ['--check', chemin]);
  const info = outil('pdfinfo', [chemin]);
  const pages = Number(/^Pages:\s+(\d+)/m.exec(info)?.[1]);
  const taille = /^Page size:\s+([\d.]+) x ([\d.]+) pts/m.exec(info);
  const textes = Array.from({ length: pages }, (_, i) =>
    outil('pdftotext', ['-layout', '-f', String(i + 1), '-l', String(i + 1), chemin, '-']),
  );
  return { chemin, pages, largeur: Number(taille?.[1]), hauteur: Number(taille?.[2]), textes };
}

export interface Mot {
  texte: string;
  page: number;
  xMin: number;
  xMax: number;
  yMax: number;
}

/** Every word with its box, from `pdftotext -bbox`. */
export function motsAvecBoites(chemin: string): Mot[] {
  const xml = outil('pdftotext', ['-bbox', chemin, '-']);
  const mots: Mot[] = [];
  let page = 0;
  for (const ligne of xml.split('\n')) {
    if (ligne.includes('<page ')) page += 1;
    const m = /<word xMin="([\d.]+)" yMin="[\d.]+" xMax="([\d.]+)" yMax="([\d.]+)">(.*)<\/word>/.exec(ligne);
    if (m !== null) mots.push({ page, xMin: Number(m[1]), xMax: Number(m[2]), yMax: Number(m[3]), texte: m[4] ?? '' });
  }
  return mots;
}

/** Names of the fonts embedded in the PDF, from pdffonts. */
export function policesEmbarquees(chemin: string): string[] {
  return outil('pdffonts', [chemin])
    .split('\n')
    .slice(2)
    .map((l) => l.split(/\s+/)[0] ?? '')
    .filter((n) => n !== '');
}

/** Renders pages to PNG files at the given resolution; returns their paths. */
export function imagesPages(chemin: string, resolution = 60): string[] {
  const prefixe = chemin.replace(/\.pdf$/, '');
  outil('pdftoppm', ['-png', '-r', String(resolution), chemin, prefixe]);
  return outil('sh', ['-c', `ls "${prefixe}"-*.png`]).trim().split('\n');
}
