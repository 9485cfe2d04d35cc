/** Open-WhatsApp wrapper: host opener or a new browser tab. */
import { hostDisponible, invoke } from './bridge';
import { PREFIXE_WHATSAPP, TELEPHONE_SUPPORT } from './editeur';

export interface ResultatWhatsApp {
  ok: true;
  url: string;
  message: string;
}

const MESSAGE_OUVERT = "WhatsApp s'est ouvert avec votre message : appuyez sur Envoyer dans WhatsApp.";

export function adresseWhatsApp(message: string, telephone: string = TELEPHONE_SUPPORT): string {
  const chiffres = telephone.replace(/\D/g, '');
  const numero = chiffres === '' ? TELEPHONE_SUPPORT : chiffres;
  return `${PREFIXE_WHATSAPP}${numero}?text=${encodeURIComponent(message)}`;
}

export async function ouvrirWhatsApp(
  message: string,
  telephone: string = TELEPHONE_SUPPORT,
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
