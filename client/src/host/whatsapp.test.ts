import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { TELEPHONE_SUPPORT } from './editeur';
import { adresseWhatsApp, ouvrirWhatsApp } from './whatsapp';
import { installerHote, retirerHote } from './testHote';

const MESSAGE = "WhatsApp s'est ouvert avec votre message : appuyez sur Envoyer dans WhatsApp.";

afterEach(retirerHote);

describe('adresseWhatsApp', () => {
  it('keeps only the digits of the number and encodes the message', () => {
    expect(adresseWhatsApp('Bonjour & à bientôt ?', '+242 06-123 45 67')).toBe(
      'https://wa.me/242061234567?text=Bonjour%20%26%20%C3%A0%20bient%C3%B4t%20%3F',
    );
  });

  it('names no recipient when no digit is given, so the user picks the contact', () => {
    expect(adresseWhatsApp('a', 'aucun')).toBe('https://wa.me/?text=a');
    expect(adresseWhatsApp('a')).toBe('https://wa.me/?text=a');
    expect(adresseWhatsApp('a')).not.toContain(TELEPHONE_SUPPORT);
  });
});

describe('ouvrirWhatsApp', () => {
  let ouvrir: ReturnType<typeof vi.fn<Window['open']>>;

  beforeEach(() => {
    ouvrir = vi.fn<Window['open']>(() => null);
    vi.spyOn(window, 'open').mockImplementation(ouvrir);
  });

  it('asks the host to open the address', async () => {
    const faux = installerHote(() => Promise.resolve(null));
    const resultat = await ouvrirWhatsApp('Vente n°12', '242 05 555 55 55');
    const url = 'https://wa.me/242055555555?text=Vente%20n%C2%B012';
    expect(faux).toHaveBeenCalledWith('ouvrir_url_externe', { url });
    expect(ouvrir).not.toHaveBeenCalled();
    expect(resultat).toEqual({ ok: true, url, message: MESSAGE });
  });

  it('falls back to a new browsing context when the host refuses', async () => {
    installerHote(() => Promise.reject(new Error('Seule l’ouverture volontaire de WhatsApp est autorisée.')));
    const resultat = await ouvrirWhatsApp('Salut');
    const url = 'https://wa.me/?text=Salut';
    expect(ouvrir).toHaveBeenCalledWith(url, '_blank', 'noopener,noreferrer');
    expect(resultat).toEqual({ ok: true, url, message: MESSAGE });
  });

  it('opens a new browsing context without a host', async () => {
    const resultat = await ouvrirWhatsApp('Salut', '');
    const url = 'https://wa.me/?text=Salut';
    expect(ouvrir).toHaveBeenCalledWith(url, '_blank', 'noopener,noreferrer');
    expect(resultat).toEqual({ ok: true, url, message: MESSAGE });
  });
});
