/** Test helpers: a small document content and images in the formats that matter. */
import { profilDefaut, type ProfilOrganisation } from '../records/profil';
import type { ContenuDocument } from './contenu';

/** A 40 × 20 PNG, navy left half, gold right half. */
export const PNG_LOGO =
  'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAACgAAAAUCAIAAABwJOjsAAAAKUlEQVR42mOQtZ9INnqxgoNsxDBq8ajFoxaPWjxq8ajFoxaPWjxyLAYA9Qfv/pQVKbQAAAAASUVORK5CYII=';
/** The first bytes of a WebP file: enough for the format check, not an image anyone can decode. */
export const WEBP_ENTETE = 'data:image/webp;base64,UklGRiQAAABXRUJQVlA4IBgAAAAwAQCdASoBAAEAAwA0JaQAA3AA/vuUAAA=';

export function profilEssai(modifs: Partial<ProfilOrganisation> = {}): ProfilOrganisation {
  return { ...profilDefaut(), nomOrganisme: 'Ferme Avicole du Pool', ...modifs };
}

export function contenuEssai(modifs: Partial<ContenuDocument> = {}): ContenuDocument {
  return {
    titre: 'État des ventes',
    reference: 'PMR-VT-001',
    dateDocument: '28/11/2026',
    structure: profilEssai(),
    entetes: ['N° bon', 'Client', 'Montant'],
    lignes: [
      ['PMR-VT-001', 'Maman Awa', '252\u00a0000 FCFA'],
      ['PMR-VT-002', 'Hôtel Olympic', '41\u00a0500 FCFA'],
    ],
    signable: true,
    ...modifs,
  };
}
