import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { IDENTITE, MODULES, type EnregistrementModule } from '../records/catalogue';
import type { Contexte } from '../records/contexte';
import { tableModule } from '../records/db';
import { profilDefaut, type ProfilOrganisation } from '../records/profil';
import { chargerExemples, CLE_STRUCTURE, sauverEnregistrement } from '../records/store';
import { baseDeTest, DEBUT_MS } from '../records/testBase';
import { retirerHote } from '../host/testHote';
import { chiffrerOctets, dechiffrerOctets, ERREUR_PHRASE_COURTE, PhraseIncorrecte } from './chiffrement';
import { FichierInvalide, lireEnveloppe, morceauxEnveloppe, type Enveloppe } from './enveloppe';
import { concatener, EncodeurBase64 } from './octets';
import {
  erreurPhrase,
  exporterSauvegarde,
  nomFichierSauvegarde,
  restaurerSauvegarde,
  type ResultatRestaurationSauvegarde,
} from './sauvegarde';
import { dechiffrerNode, enveloppeNode, hoteQuiGarde, octetsDe, vidage, type EnveloppeJson } from './testSauvegarde';

const PHRASE = 'poulailler-2026';
const VENTES = 'ventes_avicoles';

let ctx: Contexte;

beforeEach(async () => {
  ({ ctx } = await baseDeTest());
  localStorage.clear();
});
afterEach(() => {
  retirerHote();
});

function octetsAleatoires(n: number): Uint8Array {
  const o = new Uint8Array(n);
  for (let i = 0; i < n; i += 65536) crypto.getRandomValues(o.subarray(i, Math.min(n, i + 65536)));
  return o;
}

/** Byte-wise comparison; the generic deep equality is slow on large arrays. */
function memesOctets(a: Uint8Array, b: Uint8Array): boolean {
  return Buffer.from(a).equals(Buffer.from(b));
}

function texteEnveloppe(e: Enveloppe): string {
  return new TextDecoder().decode(concatener([...morceauxEnveloppe(e)]));
}

async function restaurer(fichier: string | Uint8Array, phrase = PHRASE): Promise<ResultatRestaurationSauvegarde> {
  return restaurerSauvegarde(ctx, typeof fichier === 'string' ? octetsDe(fichier) : fichier, phrase, 'proprietaire');
}

/** A populated database: examples, a training record and a stored profile. */
async function peupler(): Promise<void> {
  await chargerExemples(ctx, 'proprietaire');
  await sauverEnregistrement(ctx, VENTES, { id: 'formation-1', nom_client: 'Exercice' }, 'proprietaire', true);
  await ctx.db.parametres.put({ cle: CLE_STRUCTURE, valeur: { ...profilDefaut(), nomOrganisme: 'Ferme locale' } });
}

describe('file format', () => {
  it('writes exactly what JSON.stringify with 2 spaces writes, across slice boundaries', () => {
    const donnees = octetsAleatoires(65536 * 2 + 7);
    donnees.set([0, 9, 10, 99, 100, 255], 65533);
    const e: Enveloppe = { iterations: 600000, sel: octetsAleatoires(16), iv: octetsAleatoires(12), donnees };
    const attendu = JSON.stringify(
      {
        version: 1,
        algorithme: 'AES-256-GCM',
        kdf: 'PBKDF2-SHA-256',
        iterations: 600000,
        sel: [...e.sel],
        iv: [...e.iv],
        donnees: [...e.donnees],
      },
      null,
      2,
    );
    expect(texteEnveloppe(e)).toBe(attendu);
  });

  it('reads back byte lists written indented, compact, in any member order, with a byte order mark', async () => {
    const e: Enveloppe = { iterations: 1234, sel: octetsAleatoires(16), iv: octetsAleatoires(12), donnees: octetsAleatoires(70000) };
    const compact = JSON.stringify({ donnees: [...e.donnees], autre: { a: [1, '}'] }, iv: [...e.iv], iterations: 1234, sel: [...e.sel] });
    for (const texte of [texteEnveloppe(e), compact, `\uFEFF${compact}`, compact.replace('"iv":[', '"iv":[ 1.0e0 ,').replace('"sel":[', '"sel":[\n')]) {
      const lu = await lireEnveloppe(octetsDe(texte));
      expect(lu.iterations).toBe(1234);
      expect(memesOctets(lu.donnees, e.donnees)).toBe(true);
      expect(memesOctets(lu.sel, e.sel)).toBe(true);
      expect(lu.iv.length).toBe(texte.includes('1.0e0') ? 13 : 12);
    }
  });

  it.each([
    ['empty file', ''],
    ['not JSON', 'pas du json'],
    ['a list', '[1,2,3]'],
    ['cut short', '{"sel":[1,2],"iv":[3],"donnees":[4'],
    ['trailing text', '{"sel":[1],"iv":[2],"donnees":[3]} x'],
    ['byte above 255', '{"sel":[256],"iv":[2],"donnees":[3]}'],
    ['negative byte', '{"sel":[-1],"iv":[2],"donnees":[3]}'],
    ['leading zero', '{"sel":[01],"iv":[2],"donnees":[3]}'],
    ['fraction', '{"sel":[1.5],"iv":[2],"donnees":[3]}'],
    ['text byte', '{"sel":["1"],"iv":[2],"donnees":[3]}'],
    ['missing list', '{"sel":[1],"iv":[2]}'],
    ['trailing comma', '{"sel":[1,],"iv":[2],"donnees":[3]}'],
    ['bad member value', '{"sel":[1],"iv":[2],"donnees":[3],"x":tru}'],
    ['unquoted name', '{sel:[1],"iv":[2],"donnees":[3]}'],
  ])('refuses %s', async (_cas, texte) => {
    await expect(lireEnveloppe(octetsDe(texte))).rejects.toBeInstanceOf(FichierInvalide);
  });

  it('encodes base64 slice by slice exactly as the whole', () => {
    const tout = octetsAleatoires(100_003);
    const encodeur = new EncodeurBase64();
    for (const taille of [1, 2, 3, 4, 5, 32767, 32768, 32769, 1000]) {
      encodeur.ajouter(tout.subarray(0, 0));
      encodeur.ajouter(tout.subarray(0, taille));
    }
    const morceaux = [1, 2, 3, 4, 5, 32767, 32768, 32769, 1000].map((t) => tout.subarray(0, t));
    expect(encodeur.terminer()).toBe(Buffer.from(concatener(morceaux)).toString('base64'));
  });

  it('names the file pmr-sauvegarde-{ms}.kestor.json', () => {
    expect(nomFichierSauvegarde(1764550988828)).toBe('pmr-sauvegarde-1764550988828.kestor.json');
  });
});

describe('interoperability with an independent implementation', () => {
  it('a backup made here is decrypted by Node’s crypto into the whole payload', async () => {
    await peupler();
    const { fichiers } = hoteQuiGarde();
    const profil: ProfilOrganisation = { ...profilDefaut(), nomOrganisme: 'Ferme « Élite »', logoDataUrl: 'data:image/png;base64,AAAA' };
    const resultat = await exporterSauvegarde(ctx, profil, PHRASE);

    expect(resultat.ok).toBe(true);
    expect(resultat.message).toBe(
      `Sauvegarde chiffrée AES-256-GCM créée. Fichier enregistré dans : /home/test/Documents/KESTOR Plumora/pmr-sauvegarde-${DEBUT_MS}.kestor.json`,
    );
    const [fichier] = fichiers;
    if (fichier === undefined) throw new Error('aucun fichier');
    const enveloppe = JSON.parse(fichier.octets.toString()) as EnveloppeJson;
    expect(Object.keys(enveloppe)).toEqual(['version', 'algorithme', 'kdf', 'iterations', 'sel', 'iv', 'donnees']);
    expect(enveloppe).toMatchObject({ version: 1, algorithme: 'AES-256-GCM', kdf: 'PBKDF2-SHA-256', iterations: 600000 });
    expect([enveloppe.sel.length, enveloppe.iv.length]).toEqual([16, 12]);
    expect(fichier.octets.toString()).toBe(JSON.stringify(enveloppe, null, 2));

    const payload = dechiffrerNode(fichier.octets, PHRASE) as Record<string, unknown>;
    expect(Object.keys(payload)).toEqual(['application', 'exporte_le', 'structure', ...MODULES.map((m) => m.table)]);
    expect(payload.application).toBe(IDENTITE.identifiantPaquet);
    expect(payload.exporte_le).toBe('2026-11-28T05:30:00.000Z');
    expect(payload.structure).toEqual(JSON.parse(JSON.stringify(profil)));
    for (const module of MODULES) {
      expect(payload[module.table]).toEqual(await tableModule(ctx.db, module.table).toArray());
    }
    // Training and example records travel with their flags.
    const ventes = payload[VENTES] as Record<string, unknown>[];
    expect(ventes.find((e) => e.id === 'formation-1')?.est_formation).toBe(true);
    expect(ventes.filter((e) => e.est_exemple === true)).toHaveLength(3);
    // Nothing of the passphrase stays behind.
    expect(JSON.stringify(Object.entries(localStorage))).not.toContain(PHRASE);
    expect(JSON.stringify(await ctx.db.journal.toArray())).not.toContain(PHRASE);
  });

  it('a backup made by Node’s crypto is restored here, tables and profile included', async () => {
    await sauverEnregistrement(ctx, 'bandes_poulailler', { id: 'garde', designation: 'Bande gardée' }, 'proprietaire');
    const vente = { id: 'v-1', op_uuid: 'op-1', version_enregistrement: 7, cree_le: 'a', modifie_le: 'b', est_exemple: false, est_formation: false, nom_client: 'Marché Total' };
    const payload = {
      application: 'com.kestor.plumora_app',
      exporte_le: '2026-12-01T00:43:08.828Z',
      structure: { nomOrganisme: 'Ferme distante', paysCode: 'SN' },
      [VENTES]: [vente],
      stocks_avicoles: [],
    };
    const fichier = JSON.stringify(enveloppeNode(payload, PHRASE, 2000), null, 2);

    const r = await restaurer(fichier);

    expect(r.message).toBe('Sauvegarde restaurée : 2 module(s), 1 fiche(s).');
    expect(await tableModule(ctx.db, VENTES).toArray()).toEqual([vente]);
    expect(await tableModule(ctx.db, 'stocks_avicoles').count()).toBe(0);
    expect((await tableModule(ctx.db, 'bandes_poulailler').toArray()).map((e) => e.id)).toEqual(['garde']);
    // The profile in use takes the defaults for what the file lacks; the stored one is the file's.
    expect(r.profil).toMatchObject({ nomOrganisme: 'Ferme distante', paysCode: 'SN', apposerCachet: false, devise: 'FCFA' });
    expect((await ctx.db.parametres.get(CLE_STRUCTURE))?.valeur).toEqual(payload.structure);
    const [entree] = await ctx.db.journal.where('action').equals('RESTAURATION_SAUVEGARDE').toArray();
    expect(entree).toMatchObject({ utilisateur: 'proprietaire', cible: 'base_locale', details: 'tables=2;lignes=1' });
  });

  it('a file without iterations is read with 600 000', async () => {
    const enveloppe: Partial<EnveloppeJson> = enveloppeNode({ [VENTES]: [{ id: 'x' }] }, PHRASE);
    delete enveloppe.iterations;
    await expect(restaurer(JSON.stringify(enveloppe))).resolves.toMatchObject({ tables: 1, lignes: 1 });
  });
});

describe('passphrases', () => {
  it('needs 6 characters: 5 are refused before any work, 6 are enough', async () => {
    expect(erreurPhrase('12345')).toBe('La phrase secrète doit contenir au moins 6 caractères.');
    expect(erreurPhrase('123456')).toBeNull();
    await expect(chiffrerOctets(new Uint8Array(1), '12345')).rejects.toThrow(ERREUR_PHRASE_COURTE);
    const e = await chiffrerOctets(octetsDe('{}'), '123456', 1000);
    expect(new TextDecoder().decode(await dechiffrerOctets(e, '123456'))).toBe('{}');
  });

  it('encrypts with the NFC form and opens files made with either form', async () => {
    const compose = 'Pépinière été';
    const decompose = compose.normalize('NFD');
    expect(decompose).not.toBe(compose);
    // Made here from a decomposed phrase: opened by the composed one, and by Node with the NFC bytes.
    const e = await chiffrerOctets(octetsDe('{"a":1}'), decompose, 1000);
    expect(new TextDecoder().decode(await dechiffrerOctets(e, compose))).toBe('{"a":1}');
    // Made elsewhere from the decomposed bytes: opened by the phrase typed as it was.
    const ailleurs = enveloppeNode({ [VENTES]: [] }, Buffer.from(decompose, 'utf8'), 1000);
    await expect(restaurer(JSON.stringify(ailleurs), decompose)).resolves.toMatchObject({ tables: 1 });
    // Made elsewhere from the NFC bytes: opened when typed decomposed.
    const nfc = enveloppeNode({ [VENTES]: [] }, compose, 1000);
    await expect(restaurer(JSON.stringify(nfc), decompose)).resolves.toMatchObject({ tables: 1 });
  });

  it('two exports of the same data differ (new salt and IV) and both restore', async () => {
    const { fichiers } = hoteQuiGarde();
    await sauverEnregistrement(ctx, VENTES, { id: 'v', nom_client: 'A' }, 'proprietaire');
    await exporterSauvegarde(ctx, profilDefaut(), PHRASE);
    await exporterSauvegarde(ctx, profilDefaut(), PHRASE);
    const [a, b] = fichiers.map((f) => f.octets);
    if (a === undefined || b === undefined) throw new Error('deux fichiers attendus');
    expect(a.equals(b)).toBe(false);
    for (const f of [a, b]) await expect(restaurer(new Uint8Array(f))).resolves.toMatchObject({ lignes: 1 });
  });
});

describe('restore that fails changes nothing', () => {
  function fichierValide(iterations = 600_000): Promise<EnveloppeJson> {
    return Promise.resolve(enveloppeNode({ [VENTES]: [], structure: { nomOrganisme: 'Autre' } }, PHRASE, iterations));
  }

  it.each<[string, () => Promise<string>, string?]>([
    ['wrong passphrase', async () => JSON.stringify(await fichierValide(1000)), 'mauvaise-phrase'],
    [
      'one flipped byte of donnees',
      async () => {
        const e = await fichierValide(1000);
        e.donnees[3] = (e.donnees[3] ?? 0) ^ 0x01;
        return JSON.stringify(e, null, 2);
      },
    ],
    [
      'missing iterations on a file made with another count',
      async () => {
        const e: Partial<EnveloppeJson> = await fichierValide(1000);
        delete e.iterations;
        return JSON.stringify(e);
      },
    ],
    ['not JSON', () => Promise.resolve('{ ceci n’est pas une sauvegarde')],
    ['a JSON value that is no envelope', () => Promise.resolve('{"version":1}')],
    [
      'a payload that is not JSON',
      async () => {
        const e = await chiffrerOctets(octetsDe('pas du json'), PHRASE, 1000);
        return texteEnveloppe(e);
      },
    ],
  ])('%s', async (_cas, fabriquer, phrase = PHRASE) => {
    await peupler();
    const fichier = await fabriquer();
    const avant = await vidage(ctx);
    await expect(restaurer(fichier, phrase)).rejects.toThrow();
    expect(await vidage(ctx)).toEqual(avant);
  });

  it.each([1e9, 10_000_001, -5, 1.5, '600000', true])(
    'an absurd iteration count (%s) is refused without deriving any key',
    async (iterations) => {
      await peupler();
      const e = await fichierValide(1000);
      const avant = await vidage(ctx);
      const derivation = vi.spyOn(crypto.subtle, 'deriveKey');
      await expect(restaurer(JSON.stringify({ ...e, iterations }))).rejects.toBeInstanceOf(FichierInvalide);
      expect(derivation).not.toHaveBeenCalled();
      expect(await vidage(ctx)).toEqual(avant);
    },
  );

  it('a write failing part-way leaves every table, the profile and the journal as they were', async () => {
    await peupler();
    const payload = Object.fromEntries(MODULES.map((m) => [m.table, [{ id: `nouveau-${m.id}` }]]));
    const fichier = JSON.stringify(enveloppeNode({ ...payload, structure: { nomOrganisme: 'Écrasé' } }, PHRASE, 1000));
    const avant = await vidage(ctx);
    // The third table's write fails after two tables were emptied and refilled.
    const troisieme = tableModule(ctx.db, 'stocks_avicoles');
    vi.spyOn(troisieme, 'bulkPut').mockRejectedValue(new Error('Stockage plein'));

    await expect(restaurer(fichier)).rejects.toThrow('Stockage plein');
    expect(await vidage(ctx)).toEqual(avant);
  });

  it('the wrong passphrase is reported as such, not as a broken file', async () => {
    const e = await chiffrerOctets(octetsDe('{}'), PHRASE, 1000);
    await expect(restaurer(texteEnveloppe(e), 'autre-phrase')).rejects.toBeInstanceOf(PhraseIncorrecte);
  });
});

describe('restore content', () => {
  it('skips and counts records without a text id and table members that are not lists', async () => {
    await sauverEnregistrement(ctx, 'stocks_avicoles', { id: 'stock-garde', designation: 'Maïs' }, 'proprietaire');
    const payload = {
      [VENTES]: [{ id: 'bon', nom_client: 'A' }, { nom_client: 'sans id' }, { id: 5 }, { id: '' }, 'texte', null, [1]],
      stocks_avicoles: 'pas une liste',
      clients_partenaires: [{ id: 'c1' }],
    };
    const r = await restaurer(JSON.stringify(enveloppeNode(payload, PHRASE, 1000)));
    expect(r).toMatchObject({ tables: 2, lignes: 2, ignores: 7 });
    expect(r.message).toBe(
      'Sauvegarde restaurée : 2 module(s), 2 fiche(s). 7 élément(s) ignoré(s) (sans identifiant texte ou mal formé).',
    );
    expect((await tableModule(ctx.db, VENTES).toArray()).map((e) => e.id)).toEqual(['bon']);
    expect((await tableModule(ctx.db, 'stocks_avicoles').toArray()).map((e) => e.id)).toEqual(['stock-garde']);
  });

  it('round trip: examples and training records come back with their flags; accounts, journal and tombstones stay', async () => {
    await peupler();
    const { fichiers } = hoteQuiGarde();
    await exporterSauvegarde(ctx, profilDefaut(), PHRASE);
    const exportees: Record<string, EnregistrementModule[]> = {};
    for (const m of MODULES) exportees[m.table] = await tableModule(ctx.db, m.table).toArray();
    await ctx.db.comptes.put({ id: 'compte', identifiant: 'gerant' });
    await ctx.db.meta.put({ cle: 'tombstones_sync', valeur: [{ table: VENTES, id: 'ancien', deleted_at: 'x', deleted_by: 'y' }] });
    for (const m of MODULES) await tableModule(ctx.db, m.table).clear();
    const journalAvant = await ctx.db.journal.count();

    const fichier = fichiers[0]?.octets ?? Buffer.alloc(0);
    const r = await restaurer(new Uint8Array(fichier));

    expect(r).toMatchObject({ tables: 5, lignes: 16, ignores: 0 });
    for (const m of MODULES) expect(await tableModule(ctx.db, m.table).toArray()).toEqual(exportees[m.table]);
    expect(await ctx.db.comptes.count()).toBe(1);
    expect((await ctx.db.meta.get('tombstones_sync'))?.valeur).toHaveLength(1);
    expect(await ctx.db.journal.count()).toBe(journalAvant + 1);
  });
});
