// Copies the 56 interface icons from lucide-static into the public folder,
// renamed to the product's icon names, and keeps lucide's
// licence beside the served folder. Run with `npm run icones` after changing
// the lucide-static version or the table below; commit the result.
import { copyFileSync, mkdirSync, readdirSync, rmSync } from 'node:fs';
import { createRequire } from 'node:module';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

/** Product icon name → lucide icon name (canonical names, not aliases). */
const ICONES = {
  accueil: 'house',
  aide: 'circle-question-mark',
  ajouter: 'plus',
  alerte: 'triangle-exclamation-point',
  annuler: 'circle-x',
  apercu: 'eye',
  archive: 'archive',
  balance: 'scale',
  banque: 'landmark',
  billet: 'banknote',
  'bouton-plus': 'circle-plus',
  cadenas: 'lock',
  calendrier: 'calendar',
  camion: 'truck',
  carte: 'credit-card',
  categorie: 'tag',
  certificat: 'award',
  check: 'check',
  'chevron-bas': 'chevron-down',
  'chevron-droite': 'chevron-right',
  'chevron-gauche': 'chevron-left',
  cle: 'key-round',
  client: 'user',
  cloche: 'bell',
  'code-qr': 'qr-code',
  colis: 'package',
  compte: 'circle-user',
  copier: 'copy',
  corbeille: 'trash',
  crayon: 'pencil',
  dashboard: 'layout-dashboard',
  deconnexion: 'log-out',
  diplome: 'graduation-cap',
  document: 'file-text',
  dossier: 'folder',
  entrepot: 'warehouse',
  equipe: 'users',
  exporter: 'download',
  facture: 'receipt',
  fermer: 'x',
  filtre: 'funnel',
  formation: 'book-open',
  horloge: 'clock',
  importer: 'upload',
  imprimer: 'printer',
  info: 'info',
  inventaire: 'clipboard-list',
  journal: 'scroll-text',
  liste: 'list',
  menu: 'menu',
  'mode-clair': 'sun',
  'mode-sombre': 'moon',
  paiement: 'wallet',
  parametres: 'settings',
  partage: 'share-2',
  recherche: 'search',
};

const require = createRequire(import.meta.url);
const lucide = dirname(require.resolve('lucide-static/package.json'));
const client = join(dirname(fileURLToPath(import.meta.url)), '..');
const cible = join(client, 'assets', 'public', 'icones');

// Start from an empty folder so that a renamed icon leaves no stale file.
rmSync(cible, { recursive: true, force: true });
mkdirSync(cible, { recursive: true });
for (const [nom, source] of Object.entries(ICONES)) {
  copyFileSync(join(lucide, 'icons', `${source}.svg`), join(cible, `${nom}.svg`));
}
copyFileSync(join(lucide, 'LICENSE'), join(client, 'assets', 'LICENCE-icones-lucide.txt'));

const copiees = readdirSync(cible).length;
if (copiees !== 56) {
  throw new Error(`56 icônes attendues, ${copiees} copiées`);
}
console.log(`${copiees} icônes copiées dans ${cible}`);
