// Bundled for the documents benchmark: the real module document builders and
// the real rendering path (images readied on the page, the engine in its
// worker), run in Chromium.
import { h, render } from 'preact';
import { ApercuA4 } from '../../client/src/documents/ApercuA4';
import { avecCalcules, moduleParId, type DefinitionModule } from '../../client/src/records/catalogue';
import { profilDefaut } from '../../client/src/records/profil';
import { etatListe, ficheEnregistrement, type ContexteDocuments } from '../../client/src/documents/documentsModule';
import { construireDocumentPdf } from '../../client/src/documents/pdf';
import { reglagesParDefaut } from '../../client/src/documents/preferences';
import { rendreContenuIci } from '../../client/src/documents/rendreIci';
import { rendreContenu } from '../../client/src/documents/rendu';

const module1 = moduleParId('module1') as DefinitionModule;
const ctx: ContexteDocuments = {
  module: module1,
  structure: { ...profilDefaut(), nomOrganisme: 'Ferme Avicole du Pool' },
  reglages: reglagesParDefaut(),
  date: '01/12/2026',
};

function ventes(n: number) {
  return Array.from({ length: n }, (_, i) => ({
    ...avecCalcules(module1, {
      numero_bon: `PMR-VT-${String(i).padStart(5, '0')}`,
      date_vente: '28/11/2026',
      date_livraison: '28/11/2026',
      nom_client: `Client ${String(i)} — Étal Marché Total (Bacongo)`,
      categorie_vente: 'Poulets de chair vifs',
      conditionnement: 'Par tête vif / plumé',
      quantite: 10 + (i % 50),
      prix_unitaire: 4200,
      montant_verse: 42000,
      mode_paiement: 'Espèces',
      statut: 'Livré & Payé comptant',
    }),
    id: `id-${String(i)}`,
  }));
}

export interface Mesure {
  /** Building the document content from the records (list statements). */
  contenuMs?: number;
  /** Building the engine document from the content (the worker does it again). */
  constructionMs: number;
  renduMs: number;
  /** Longest gap between two 10 ms ticks of the page while rendering. */
  plusLongBlocageMs: number;
  base64: string;
}

async function mesurer(faire: () => Promise<string>, construire: () => unknown): Promise<Mesure> {
  const t0 = performance.now();
  construire();
  const constructionMs = performance.now() - t0;
  let dernier = performance.now();
  let plusLong = 0;
  const minuterie = setInterval(() => {
    const t = performance.now();
    plusLong = Math.max(plusLong, t - dernier);
    dernier = t;
  }, 10);
  const t1 = performance.now();
  const base64 = await faire();
  const renduMs = performance.now() - t1;
  clearInterval(minuterie);
  plusLong = Math.max(plusLong, performance.now() - dernier);
  return { constructionMs, renduMs, plusLongBlocageMs: plusLong, base64 };
}

/** A one-page record sheet, rendered; the first call includes fetching and starting the engine. */
export function fiche(): Promise<Mesure> {
  const [vente] = ventes(1);
  const contenu = ficheEnregistrement(ctx, vente ?? {}, module1.objetCentral, 'portrait');
  return mesurer(async () => (await rendreContenu(contenu)).base64, () => construireDocumentPdf(contenu));
}

/** A landscape list statement of n sales. */
export function etat(n: number): Promise<Mesure> {
  const lignes = ventes(n);
  const t0 = performance.now();
  const contenu = etatListe(ctx, lignes, `État — ${module1.nom}`, 'landscape');
  const contenuMs = performance.now() - t0;
  return mesurer(async () => (await rendreContenu(contenu)).base64, () => construireDocumentPdf(contenu)).then((m) => ({ ...m, contenuMs }));
}

/** The same list statement rendered on the page's own thread, for comparison with the worker. */
export function etatSurLaPage(n: number): Promise<Mesure> {
  const contenu = etatListe(ctx, ventes(n), `État — ${module1.nom}`, 'landscape');
  return mesurer(async () => (await rendreContenuIci(contenu)).base64, () => construireDocumentPdf(contenu));
}

/**
 * The A4 preview of a landscape list statement of n sales: from mounting it to
 * the first paint after its first sheet is drawn, and the page's longest
 * stall meanwhile.
 */
export async function apercu(n: number): Promise<{ premierAffichageMs: number; plusLongBlocageMs: number; lignes: number }> {
  const contenu = etatListe(ctx, ventes(n), `État — ${module1.nom}`, 'landscape');
  const hote = document.createElement('div');
  document.body.append(hote);
  let dernier = performance.now();
  let plusLong = 0;
  const minuterie = setInterval(() => {
    const t = performance.now();
    plusLong = Math.max(plusLong, t - dernier);
    dernier = t;
  }, 10);
  const rien = () => undefined;
  const t0 = performance.now();
  render(
    h(ApercuA4, {
      titre: contenu.titre,
      contenu,
      orientation: 'landscape',
      fiche: false,
      message: '',
      onFermer: rien,
      onOrientation: rien,
      onImprimer: () => Promise.resolve(),
      onEnregistrer: () => Promise.resolve(),
      partageParResume: false,
      onPartager: () => Promise.resolve(''),
    }),
    hote,
  );
  await new Promise((r) => requestAnimationFrame(() => setTimeout(r)));
  const premierAffichageMs = performance.now() - t0;
  clearInterval(minuterie);
  plusLong = Math.max(plusLong, performance.now() - dernier);
  const lignes = hote.querySelectorAll('[data-testid="apercu-feuille-a4"] tbody tr').length;
  render(null, hote);
  hote.remove();
  return { premierAffichageMs, plusLongBlocageMs: plusLong, lignes };
}
