// @vitest-environment node
/**
 * Every character that the document builders can emit must be drawn by the
 * Roboto faces of the engine's font store: the fonts' character maps are
 * read here, and every text of every module document is checked against them.
 */
import vfs from 'pdfmake/build/vfs_fonts';
import { describe, expect, it } from 'vitest';
import { avecCalcules, MODULES, type ValeursModule } from '../records/catalogue';
import { changerPays, PAYS } from '../records/profil';
import { etatListe, ficheEnregistrement, ficheVierge, type ContexteDocuments } from './documentsModule';
import { ORIENTATIONS } from './geometrie';
import { couverturePolices } from './moteur';
import { construireDocumentPdf, type Noeud } from './pdf';
import { reglagesParDefaut } from './preferences';
import { profilEssai } from './testDocuments';

const couverture = couverturePolices(vfs);

function textes(noeud: Noeud | string | Noeud[] | undefined, sortie: string[]): void {
  if (noeud === undefined) return;
  if (typeof noeud === 'string') {
    sortie.push(noeud);
    return;
  }
  if (Array.isArray(noeud)) {
    for (const n of noeud) textes(n, sortie);
    return;
  }
  if ('text' in noeud) textes(noeud.text, sortie);
  if ('stack' in noeud) textes(noeud.stack, sortie);
  if ('columns' in noeud) textes(noeud.columns, sortie);
  if ('table' in noeud) for (const ligne of noeud.table.body) textes(ligne, sortie);
}

/** Every option of every select or status field, on records of their own, so each option is printed. */
function enregistrementsOptions(module: (typeof MODULES)[number]): ValeursModule[] {
  const options = module.champs.flatMap((c) => (c.options ?? []).map((o) => ({ [c.cle]: o })));
  return options.map((o, i) => ({ ...o, id: `opt-${String(i)}` }));
}

describe('characters of documents', () => {
  it('reads the fonts’ character maps: U+202F is missing, the no-break space is there', () => {
    expect(couverture.size).toBeGreaterThan(800);
    expect(couverture.has(0x202f)).toBe(false);
    expect(couverture.has(0xa0)).toBe(true);
  });

  it('every character of every module document and profile country is drawn by the fonts', () => {
    const manquants = new Map<string, string>();
    const profils = PAYS.map((p) => changerPays(profilEssai({ villeSignature: '', signataireFonction: '', signataireTitre: 'Dr', signataireNom: 'Nom' }), p));
    for (const module of MODULES) {
      const exemples = module.exemples.map((e, i) => ({ ...avecCalcules(module, e), id: `ex-${String(i)}` }));
      // Amounts of every digit and sign, in the on-screen number format too.
      const montants = [0, -1234567.6, 9876543210].map((n, i) => {
        const e: ValeursModule = { id: `mt-${String(i)}` };
        for (const c of module.champs) if (c.type === 'montant' || c.type === 'entier' || c.type === 'calcule') e[c.cle] = n;
        return e;
      });
      const enregistrements = [...exemples, ...montants, ...enregistrementsOptions(module)];
      for (const structure of profils) {
        const ctx: ContexteDocuments = { module, structure, reglages: reglagesParDefaut(), date: '01/12/2026' };
        for (const o of ORIENTATIONS) {
          const contenus = [
            etatListe(ctx, enregistrements, `État — ${module.nom}`, o),
            ficheEnregistrement(ctx, enregistrements[0] ?? { id: 'x' }, module.objetCentral, o),
            ficheVierge(ctx, o),
          ];
          for (const contenu of contenus) {
            const d = construireDocumentPdf(contenu);
            const tous: string[] = [];
            textes(d.content, tous);
            textes(d.footer(12, 345), tous);
            for (const t of tous) {
              for (const c of t) {
                if (c !== '\n' && !couverture.has(c.codePointAt(0) ?? 0)) manquants.set(c, t);
              }
            }
          }
        }
      }
    }
    expect([...manquants].map(([c, t]) => `U+${(c.codePointAt(0) ?? 0).toString(16).toUpperCase()} dans « ${t} »`)).toEqual([]);
  });
});
