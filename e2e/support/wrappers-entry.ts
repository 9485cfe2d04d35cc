export { enregistrerFichier } from '../../client/src/host/fichiers';
export { ouvrirWhatsApp } from '../../client/src/host/whatsapp';
export { texteVersBase64 } from '../../client/src/host/base64';
