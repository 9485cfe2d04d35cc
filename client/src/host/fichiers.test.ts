import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { texteVersBase64 } from './base64';
import { enregistrerFichier, enregistrerFichierEnParties, nomDossierApp, OCTETS_PAR_PARTIE } from './fichiers';

/** Small parts keep the cases quick; the real size is checked once. */
const PARTIE = 999;
import { installerHote, retirerHote } from './testHote';

afterEach(() => {
  retirerHote();
  vi.useRealTimers();
});

describe('nomDossierApp', () => {
  it.each([
    ['KESTOR Plumora', 'KESTOR Plumora'],
    ['Élevage Pondeuses', 'Elevage Pondeuses'],
    ['  Ferme: Nord/Sud_2 - été  ', 'Ferme NordSud_2 - ete'],
    ['œuf', 'uf'],
    ['***', 'KESTOR'],
    ['', 'KESTOR'],
  ])('%j gives %j', (nom, attendu) => {
    expect(nomDossierApp(nom)).toBe(attendu);
  });

  it('defaults to the product name', () => {
    expect(nomDossierApp()).toBe('KESTOR Plumora');
  });
});

describe('enregistrerFichier with the host', () => {
  it('calls enregistrer_fichier_local and reports the path', async () => {
    const faux = installerHote(() => Promise.resolve('C:\\Users\\a\\Documents\\KESTOR Plumora\\liste.csv'));
    const resultat = await enregistrerFichier('liste.csv', 'text/csv', 'YQ==', true);
    expect(faux).toHaveBeenCalledWith('enregistrer_fichier_local', {
      dossierApp: 'KESTOR Plumora',
      nomFichier: 'liste.csv',
      contenuBase64: 'YQ==',
      ouvrirApres: true,
    });
    expect(resultat).toEqual({
      ok: true,
      chemin: 'C:\\Users\\a\\Documents\\KESTOR Plumora\\liste.csv',
      message: 'Fichier enregistré dans : C:\\Users\\a\\Documents\\KESTOR Plumora\\liste.csv',
    });
  });

  it('does not ask to open the file by default', async () => {
    const faux = installerHote(() => Promise.resolve('/tmp/x.pdf'));
    await enregistrerFichier('x.pdf', 'application/pdf', '');
    expect(faux.mock.calls[0]?.[1]).toMatchObject({ ouvrirApres: false });
  });

  it("turns the host's rejection into a message", async () => {
    installerHote(() => Promise.reject(new Error('Écriture fichier impossible : Permission denied')));
    const creerUrl = vi.spyOn(URL, 'createObjectURL');
    const resultat = await enregistrerFichier('liste.csv', 'text/csv', 'YQ==');
    expect(resultat).toEqual({
      ok: false,
      chemin: '',
      message: "Échec d'enregistrement Windows : Écriture fichier impossible : Permission denied",
    });
    expect(creerUrl).not.toHaveBeenCalled();
  });
});

describe('enregistrerFichier in a browser', () => {
  let clics: HTMLAnchorElement[];

  beforeEach(() => {
    clics = [];
    vi.useFakeTimers();
    vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(function (this: HTMLAnchorElement) {
      clics.push(this);
    });
  });

  it('downloads through a hidden link and releases the URL 1500 ms later', async () => {
    const creerUrl = vi.spyOn(URL, 'createObjectURL').mockReturnValue('blob:kestor/1');
    const libererUrl = vi.spyOn(URL, 'revokeObjectURL').mockImplementation(() => undefined);

    const resultat = await enregistrerFichier('Fiche été.csv', 'text/csv', texteVersBase64('a;é\n'));

    expect(resultat).toEqual({ ok: true, chemin: 'Fiche été.csv', message: 'Fichier « Fiche été.csv » téléchargé.' });
    const blob = creerUrl.mock.calls[0]?.[0];
    expect(blob).toBeInstanceOf(Blob);
    expect((blob as Blob).type).toBe('text/csv');
    expect(await (blob as Blob).text()).toBe('a;é\n');

    expect(clics).toHaveLength(1);
    const lien = clics[0];
    expect(lien?.download).toBe('Fiche été.csv');
    expect(lien?.getAttribute('href')).toBe('blob:kestor/1');
    expect(lien?.style.display).toBe('none');
    expect(lien?.isConnected).toBe(false);
    expect(document.querySelector('a[download]')).toBeNull();

    vi.advanceTimersByTime(1499);
    expect(libererUrl).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1);
    expect(libererUrl).toHaveBeenCalledWith('blob:kestor/1');
  });

  it('reports an exception as a failed download', async () => {
    const creerUrl = vi.spyOn(URL, 'createObjectURL');
    const resultat = await enregistrerFichier('x.pdf', 'application/pdf', 'pas du base64 !');
    expect(resultat.ok).toBe(false);
    expect(resultat.chemin).toBe('');
    expect(resultat.message).toMatch(/^Échec du téléchargement : .+/);
    expect(creerUrl).not.toHaveBeenCalled();
    expect(clics).toHaveLength(0);
  });

  it('reports a failure of the object URL', async () => {
    vi.spyOn(URL, 'createObjectURL').mockImplementation(() => {
      throw new Error('quota dépassé');
    });
    const resultat = await enregistrerFichier('x.pdf', 'application/pdf', 'YQ==');
    expect(resultat).toEqual({ ok: false, chemin: '', message: 'Échec du téléchargement : quota dépassé' });
  });
});

describe('enregistrerFichierEnParties', () => {
  /** Bytes 0..n-1 whose values depend on the position, so a misplaced part shows. */
  function octets(n: number, decalage = 0): Uint8Array {
    const o = new Uint8Array(n);
    for (let i = 0; i < n; i += 1) o[i] = (i * 31 + decalage) % 251;
    return o;
  }

  type Appel = [string, Record<string, unknown>];

  /** A host that keeps every call and fails the one named by `echec`. */
  function hote(echec?: { cmd: string; rang?: number }) {
    const appels: Appel[] = [];
    const parties: Buffer[] = [];
    let pageAEuLaMain = true;
    const sansTour: number[] = [];
    const invoke = installerHote((cmd, args) => {
      const a = args as Record<string, unknown>;
      appels.push([cmd, a]);
      const rang = appels.filter(([c]) => c === cmd).length - 1;
      if (echec !== undefined && echec.cmd === cmd && (echec.rang ?? 0) === rang) {
        return Promise.reject(new Error('Écriture fichier impossible : No space left on device'));
      }
      switch (cmd) {
        case 'debuter_fichier_local':
          return Promise.resolve('id-42');
        case 'ajouter_fichier_local':
          if (!pageAEuLaMain) sansTour.push(rang);
          pageAEuLaMain = false;
          setTimeout(() => {
            pageAEuLaMain = true;
          }, 0);
          parties.push(Buffer.from(a.contenuBase64 as string, 'base64'));
          return Promise.resolve(null);
        case 'terminer_fichier_local':
          return Promise.resolve('/home/a/Documents/KESTOR Plumora/s.kestor.json');
        default:
          return Promise.resolve(null);
      }
    });
    return { appels, parties, sansTour, invoke, commandes: () => appels.map(([c]) => c) };
  }

  it('sends the slices in order, in parts of a bounded size, and reports progress', async () => {
    const h = hote();
    // Slices smaller than a part, an empty one, and one larger than a part.
    const morceaux = [octets(10), octets(0), octets(PARTIE + 5, 1), octets(PARTIE - 3, 2), octets(7, 3)];
    const total = morceaux.reduce((n, m) => n + m.length, 0);
    const progres: number[] = [];

    const resultat = await enregistrerFichierEnParties('s.kestor.json', morceaux, {
      ouvrirApres: true,
      octetsParPartie: PARTIE,
      onProgres: (n) => progres.push(n),
    });

    expect(resultat).toEqual({
      ok: true,
      chemin: '/home/a/Documents/KESTOR Plumora/s.kestor.json',
      message: 'Fichier enregistré dans : /home/a/Documents/KESTOR Plumora/s.kestor.json',
    });
    expect(h.commandes()).toEqual([
      'debuter_fichier_local',
      'ajouter_fichier_local',
      'ajouter_fichier_local',
      'ajouter_fichier_local',
      'terminer_fichier_local',
    ]);
    expect(h.appels[0]?.[1]).toEqual({ dossierApp: 'KESTOR Plumora', nomFichier: 's.kestor.json' });
    expect(h.appels.slice(1).every(([, a]) => a.id === 'id-42')).toBe(true);
    expect(h.appels.at(-1)?.[1]).toEqual({ id: 'id-42', ouvrirApres: true });
    expect(Buffer.concat(h.parties).equals(Buffer.concat(morceaux))).toBe(true);
    // Full parts carry no padding: only the last one may end with "=".
    const textes = h.appels.filter(([c]) => c === 'ajouter_fichier_local').map(([, a]) => a.contenuBase64 as string);
    expect(textes.slice(0, -1).every((t) => t.length === (PARTIE / 3) * 4)).toBe(true);
    expect(progres).toEqual([PARTIE, 2 * PARTIE, total]);
    // The page gets a turn between two parts.
    expect(h.sansTour).toEqual([]);
  });

  it('by default sends about 2 MiB per part, well under the 4 MiB of a call through the test harness', async () => {
    const h = hote();
    await enregistrerFichierEnParties('s.json', [octets(OCTETS_PAR_PARTIE + 1)]);
    const textes = h.appels.filter(([c]) => c === 'ajouter_fichier_local').map(([, a]) => a.contenuBase64 as string);
    expect(textes.map((t) => t.length)).toEqual([(OCTETS_PAR_PARTIE / 3) * 4, 4]);
    expect(OCTETS_PAR_PARTIE).toBeGreaterThan(2 * 10 ** 6);
    expect(JSON.stringify(h.appels[1]).length).toBeLessThan(3 * 2 ** 20);
  });

  it('saves an empty file without any part', async () => {
    const h = hote();
    const resultat = await enregistrerFichierEnParties('vide.json', []);
    expect(resultat.ok).toBe(true);
    expect(h.commandes()).toEqual(['debuter_fichier_local', 'terminer_fichier_local']);
    expect(h.appels[1]?.[1]).toEqual({ id: 'id-42', ouvrirApres: false });
  });

  it.each([
    ['the second part', { cmd: 'ajouter_fichier_local', rang: 1 }, ['debuter_fichier_local', 'ajouter_fichier_local', 'ajouter_fichier_local', 'abandonner_fichier_local']],
    ['the end', { cmd: 'terminer_fichier_local' }, ['debuter_fichier_local', 'ajouter_fichier_local', 'ajouter_fichier_local', 'ajouter_fichier_local', 'terminer_fichier_local', 'abandonner_fichier_local']],
    ['the start', { cmd: 'debuter_fichier_local' }, ['debuter_fichier_local']],
  ])('a failure at %s abandons the transfer and is reported, never as a success', async (_, echec, attendu) => {
    const h = hote(echec);
    const progres: number[] = [];
    const resultat = await enregistrerFichierEnParties('s.json', [octets(2 * PARTIE + 1)], {
      octetsParPartie: PARTIE,
      onProgres: (n) => progres.push(n),
    });
    expect(resultat).toEqual({
      ok: false,
      chemin: '',
      message: "Échec d'enregistrement Windows : Écriture fichier impossible : No space left on device",
    });
    expect(h.commandes()).toEqual(attendu);
    if (attendu.includes('abandonner_fichier_local')) expect(h.appels.at(-1)?.[1]).toEqual({ id: 'id-42' });
    expect(progres.every((n) => n < 2 * PARTIE + 1)).toBe(echec.cmd !== 'terminer_fichier_local');
  });

  it('a failing abandon does not hide the first failure', async () => {
    const faux = installerHote((cmd) =>
      cmd === 'debuter_fichier_local'
        ? Promise.resolve('id-1')
        : Promise.reject(new Error(cmd === 'abandonner_fichier_local' ? 'autre' : 'Caractère base64 invalide')),
    );
    const resultat = await enregistrerFichierEnParties('s.json', [octets(3)]);
    expect(resultat.message).toBe("Échec d'enregistrement Windows : Caractère base64 invalide");
    expect(faux.mock.calls.map(([c]) => c)).toEqual(['debuter_fichier_local', 'ajouter_fichier_local', 'abandonner_fichier_local']);
  });

  it('a failing source abandons the transfer and throws its own error', async () => {
    const h = hote();
    function* source() {
      yield octets(PARTIE);
      throw new Error('chiffrement interrompu');
    }
    await expect(enregistrerFichierEnParties('s.json', source(), { octetsParPartie: PARTIE })).rejects.toThrow('chiffrement interrompu');
    expect(h.commandes()).toEqual(['debuter_fichier_local', 'ajouter_fichier_local', 'abandonner_fichier_local']);
  });

  it('takes asynchronous sources', async () => {
    const h = hote();
    async function* source() {
      await Promise.resolve();
      yield octets(5);
      yield octets(6, 9);
    }
    expect((await enregistrerFichierEnParties('s.json', source(), { octetsParPartie: PARTIE })).ok).toBe(true);
    expect(Buffer.concat(h.parties).equals(Buffer.concat([octets(5), octets(6, 9)]))).toBe(true);
  });
});
