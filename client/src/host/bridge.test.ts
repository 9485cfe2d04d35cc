import { afterEach, describe, expect, it } from 'vitest';
import { hostDisponible, invoke, texteErreur } from './bridge';
import { installerHote, retirerHote } from './testHote';

afterEach(retirerHote);

describe('hostDisponible', () => {
  it('is false in an ordinary browser', () => {
    expect(hostDisponible()).toBe(false);
  });

  it('is true once the host has injected its invoke function', () => {
    installerHote(() => Promise.resolve(null));
    expect(hostDisponible()).toBe(true);
  });

  it('is checked afresh each time', () => {
    installerHote(() => Promise.resolve(null));
    expect(hostDisponible()).toBe(true);
    retirerHote();
    expect(hostDisponible()).toBe(false);
  });

  it('ignores a kestor object without an invoke function', () => {
    (window as unknown as { kestor: object }).kestor = {};
    expect(hostDisponible()).toBe(false);
  });
});

describe('invoke', () => {
  it('passes the command name and arguments and returns the result', async () => {
    const faux = installerHote(() => Promise.resolve('{"actif":false}'));
    await expect(invoke('etat_serveur_wifi', {})).resolves.toBe('{"actif":false}');
    expect(faux).toHaveBeenCalledWith('etat_serveur_wifi', {});
  });

  it("rejects with the host's error", async () => {
    installerHote(() => Promise.reject(new Error('Commande inconnue')));
    await expect(invoke('tirer_mutations_wifi', {})).rejects.toThrow('Commande inconnue');
  });

  it('rejects without calling anything when there is no host', async () => {
    await expect(invoke('ouvrir_url_externe', { url: 'https://wa.me/1' })).rejects.toThrow(
      'Hôte KESTOR indisponible pour la commande ouvrir_url_externe',
    );
  });
});

describe('texteErreur', () => {
  it.each([
    ['an Error', new Error('Écriture fichier impossible : disque plein'), 'Écriture fichier impossible : disque plein'],
    ['a string', 'Caractère base64 invalide', 'Caractère base64 invalide'],
    ['an object with a message', { message: 'refus' }, 'refus'],
    ['anything else', 42, '42'],
  ])('reads %s', (_cas, erreur, attendu) => {
    expect(texteErreur(erreur)).toBe(attendu);
  });
});
