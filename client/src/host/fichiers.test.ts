import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { texteVersBase64 } from './base64';
import { enregistrerFichier, nomDossierApp } from './fichiers';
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
