/** The data of a certificate or diploma as the training screen opens them. */
import type { DefinitionModule } from '../records/catalogue';
import { IDENTITE } from '../records/catalogue';
import { aujourdhui } from '../records/dates';
import type { DonneesTitre } from '../documents/titre';
import { referenceDiplome, type ProgressionLue } from './progression';

/**
 * Rebuilt from the stored progress each time, so its reference and dates
 * stay the same from one opening to the next.
 */
export function donneesCertificat(module: DefinitionModule, progression: ProgressionLue | undefined, ms: number): DonneesTitre {
  const jour = aujourdhui(new Date(ms));
  return {
    typeTitre: 'certificat',
    moduleNom: module.nom,
    note: progression?.note ?? 0,
    dateReussite: progression?.date_reussite ?? jour,
    dateDelivrance: progression?.date_delivrance ?? jour,
    reference: progression?.reference ?? `CERT-${IDENTITE.abreviation}-${module.id.toUpperCase()}`,
  };
}

/** The diploma is not stored: today's dates and a new reference at each opening. */
export function donneesDiplome(ms: number): DonneesTitre {
  const jour = aujourdhui(new Date(ms));
  return { typeTitre: 'diplome', dateReussite: jour, dateDelivrance: jour, reference: referenceDiplome(ms) };
}
