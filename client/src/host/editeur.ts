/**
 * Publisher constants: shown by the
 * frame, the lock screen, help and About, and certificates.
 */

/** The publisher's brand word, printed on certificates and diplomas. */
export const MARQUE_EDITEUR = 'KESTOR';

/** Where the publisher issues its titles. */
export const VILLE_DELIVRANCE = 'Brazzaville';

/** Support WhatsApp number: international form, digits only. */
export const TELEPHONE_SUPPORT = '242060000000';

export const SLOGAN_EDITEUR = 'Des outils simples et fiables pour piloter votre exploitation, même sans Internet.';

export const SITE_EDITEUR = 'https://kestor.example';

export const TITRE_RESPONSABLE = 'Directeur général';

export const NOM_RESPONSABLE = 'Jean-Marc Mabiala';

/**
 * WhatsApp click-to-chat prefix. The host's allow-list for
 * `ouvrir_url_externe` uses exactly the same text: change both together.
 */
export const PREFIXE_WHATSAPP = 'https://wa.me/';

/** The support number as shown on screens: "+" and the digits. */
export const TELEPHONE_SUPPORT_AFFICHE = `+${TELEPHONE_SUPPORT}`;
