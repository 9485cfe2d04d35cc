/** Open-WhatsApp wrapper: host opener or a new browser tab. */
import { hostDisponible, invoke } from './bridge';
import { PREFIXE_WHATSAPP } from './editeur';

export interface ResultatWhatsApp {
  ok: true;
  url: string;
  message: string;
}

const MESSAGE_OUVERT = "WhatsApp s'est ouvert avec votre message : appuyez sur Envoyer dans WhatsApp.";

/**
 * Click-to-chat address. Without a number WhatsApp opens with the message and
 * lets the user pick the contact: farm data never go to a recipient the user
 * did not choose. Support contacts pass the support number themselves.
 */
export function adresseWhatsApp(message: string, telephone = ''): string {
  const numero = telephone.replace(/\D/g, '');
  return `${PREFIXE_WHATSAPP}${numero}?text=${encodeURIComponent(message)}`;
}

export async function ouvrirWhatsApp(
  message: string,
  telephone = '',
): Promise<ResultatWhatsApp> {
  const url = adresseWhatsApp(message, telephone);
  let ouvertParHote = false;
  if (hostDisponible()) {
    try {
      await invoke('ouvrir_url_externe', { url });
      ouvertParHote = true;
    } catch {
      // The host refused or could not start the opener: try the browser way.
    }
  }
  if (!ouvertParHote) {
    window.open(url, '_blank', 'noopener,noreferrer');
  }
  return { ok: true, url, message: MESSAGE_OUVERT };
}
