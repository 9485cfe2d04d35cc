/**
 * When this device last made a backup, and when to remind the owner to make
 * one. The moment is kept per device in localStorage: it says where the
 * farm's data were last copied from, not who copied them.
 */
import { dateEtHeure } from '../records/dates';
import { ecrireStockage, lireStockage } from '../shell/stockage';

export const CLE_DERNIERE_SAUVEGARDE = 'kestor-derniere-sauvegarde';

/** A backup older than this is worth a reminder on the home screen. */
export const DELAI_RAPPEL_MS = 7 * 24 * 60 * 60 * 1000;
const JOUR_MS = 24 * 60 * 60 * 1000;

export const CONSEIL_COPIE =
  "Conseil : copiez chaque fichier de sauvegarde sur une clé USB ou un téléphone. Resté seul sur cet ordinateur, il disparaît avec lui en cas de panne ou de vol.";

function instantValide(texte: string | null): number | null {
  if (texte === null) return null;
  const ms = Date.parse(texte);
  return Number.isNaN(ms) ? null : ms;
}

/** The instant of this device's last successful backup, or null (none, or unreadable). */
export function lireDerniereSauvegarde(): string | null {
  const texte = lireStockage(CLE_DERNIERE_SAUVEGARDE);
  return instantValide(texte) === null ? null : texte;
}

/** Called only once a backup file was really saved. */
export function noterSauvegarde(instant: string): void {
  ecrireStockage(CLE_DERNIERE_SAUVEGARDE, instant);
}

/** An instant in the local calendar and clock: "14/12/2026 à 09:05"; null when it cannot be read. */
export function dateHeureAffichee(instant: unknown): string | null {
  const ms = typeof instant === 'string' ? instantValide(instant) : null;
  if (ms === null) return null;
  return dateEtHeure(new Date(ms));
}

export function texteDerniereSauvegarde(derniere: string | null): string {
  const affichee = dateHeureAffichee(derniere);
  return `Dernière sauvegarde : ${affichee ?? 'aucune sur cet appareil'}`;
}

export type Rappel = { type: 'aucune' } | { type: 'ancienne'; jours: number; le: string };

/**
 * Whether the home screen reminds the owner: records exist and no backup was
 * ever made here, or the last one is 7 days old or more.
 */
export function rappelSauvegarde(derniere: string | null, maintenantMs: number, totalFiches: number): Rappel | null {
  if (totalFiches <= 0) return null;
  const ms = instantValide(derniere);
  if (ms === null) return { type: 'aucune' };
  const ecart = maintenantMs - ms;
  if (ecart < DELAI_RAPPEL_MS) return null;
  return { type: 'ancienne', jours: Math.floor(ecart / JOUR_MS), le: dateHeureAffichee(derniere) ?? '' };
}

export function texteRappel(rappel: Rappel): string {
  return rappel.type === 'aucune'
    ? "Aucune sauvegarde n'a encore été faite sur cet appareil."
    : `Dernière sauvegarde il y a ${rappel.jours} jours (le ${rappel.le}).`;
}
