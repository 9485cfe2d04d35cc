// @vitest-environment node
import { describe, expect, it } from 'vitest';
import type { DefinitionChamp } from './catalogue';
import { noterOrigine, origineDe, rederiver } from './derivation';
import { comparateurEnregistrements, trierEnregistrements } from './tri';

type Ligne = Record<string, unknown>;

/** A small deterministic generator, so that a failure can be replayed. */
function generateur(graine: number): () => number {
  let x = graine;
  return () => {
    x = (x * 1103515245 + 12345) % 2147483648;
    return x / 2147483648;
  };
}

const NOMS = ['Awa', 'awa', 'Élodie', 'Eloïse', 'Moussa', 'Zoé', ''];
const DATES = ['01/02/2026', '15/01/2026', '01/02/2025', '', 'pas une date'];

function ligne(alea: () => number, id: string): Ligne {
  const choisir = <T,>(t: readonly T[]) => t[Math.floor(alea() * t.length)] as T;
  return {
    id,
    nom_client: choisir(NOMS),
    date_vente: choisir(DATES),
    quantite: choisir([0, 3, 3, 12, '7', 'x']),
    modifie_le: `2026-0${1 + Math.floor(alea() * 3)}-01`,
    est_formation: alea() < 0.2,
  };
}

/** Records in key order, as a table copy holds them. */
const parCle = (l: Ligne[]) => l.sort((a, b) => String(a.id).localeCompare(String(b.id), 'en'));

const CHAMPS: [string, Pick<DefinitionChamp, 'cle' | 'type' | 'libelle'>][] = [
  ['text', { cle: 'nom_client', type: 'texte', libelle: 'Client' }],
  ['date', { cle: 'date_vente', type: 'date', libelle: 'Date' }],
  ['number', { cle: 'quantite', type: 'entier', libelle: 'Quantité' }],
];

describe('sorted lists patched after a few changes', () => {
  it.each(CHAMPS.flatMap(([nom, champ]) => (['asc', 'desc'] as const).map((sens) => [`${nom} ${sens}`, champ, sens] as const)))(
    'equal a fresh filter and stable sort: %s',
    (_cas, champ, sens) => {
      const alea = generateur(champ.cle.length * 31 + sens.length);
      const garder = (e: Ligne) => e.est_formation !== true;
      const deriver = (l: readonly Ligne[]) => trierEnregistrements(l.filter(garder), champ, sens);
      for (let tour = 0; tour < 60; tour += 1) {
        const source = parCle(Array.from({ length: Math.floor(alea() * 40) }, (_, i) => ligne(alea, `r${String(i).padStart(3, '0')}`)));
        // Some records changed, some removed, some added (possibly none of each).
        const ids = new Set<unknown>();
        const liste = source.flatMap((e) => {
          const x = alea();
          if (x < 0.1) {
            ids.add(e.id);
            return [];
          }
          if (x < 0.2) {
            ids.add(e.id);
            return [ligne(alea, String(e.id))];
          }
          return [e];
        });
        for (let i = 0; i < Math.floor(alea() * 4); i += 1) {
          const id = `n${tour}-${i}`;
          ids.add(id);
          liste.push(ligne(alea, id));
        }
        parCle(liste);
        const attendu = deriver(liste);
        expect(rederiver(liste, deriver(source), ids, garder, comparateurEnregistrements(champ, sens)), `tour ${tour}`).toEqual(attendu);
      }
    },
  );

  it('remember one step back only, so that lists of earlier saves can be let go', () => {
    const [v1, v2, v3] = [[{ id: 'a' }], [{ id: 'b' }], [{ id: 'c' }]];
    noterOrigine(v2, v1, new Set(['a', 'b']));
    noterOrigine(v3, v2, new Set(['b', 'c']));
    expect(origineDe(v3)?.source).toBe(v2);
    expect(origineDe(v2)).toBeUndefined();
  });
});
