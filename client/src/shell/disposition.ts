/**
 * Device class ("phone layout") and the adjustable form field height and
 * label gap, kept per device class and per account.
 */
import { cleParCompte, ecrireStockage, lireStockage } from './stockage';

/** Root class while the phone layout applies. */
export const CLASSE_TELEPHONE = 'kestor-apk-phone';

/** Widest viewport, in CSS pixels, that counts as a phone held upright. */
export const LARGEUR_TELEPHONE_MAX = 639;

export interface ReglagesFormulaire {
  hauteurChampPx: number;
  espacementLibellePx: number;
}

/** Stored form layout: the pair plus a personalisation flag nothing sets yet. */
interface ReglagesStockes extends ReglagesFormulaire {
  personnaliseParUtilisateur: boolean;
  versionSchema: 2;
}

export const CLE_FORMULAIRE = 'kestor-form-affichage';
export const CLE_FORMULAIRE_TELEPHONE = 'kestor-form-affichage-android';

export const HAUTEUR_CHAMP_MIN = 40;
export const HAUTEUR_CHAMP_MAX = 56;
export const ESPACEMENT_LIBELLE_MIN = 2;
export const ESPACEMENT_LIBELLE_MAX = 16;

const DEFAUTS_BUREAU: Readonly<ReglagesFormulaire> = { hauteurChampPx: 44, espacementLibellePx: 8 };
const DEFAUTS_TELEPHONE: Readonly<ReglagesFormulaire> = { hauteurChampPx: 40, espacementLibellePx: 2 };

/**
 * Phone layout: a narrow viewport, or a coarse pointer on a low and not too
 * wide viewport (a phone held in landscape). Missing sizes count as 1024 × 800.
 */
export function estDispositionTelephone(fenetre: Window = window): boolean {
  const largeur = fenetre.innerWidth || 1024;
  const hauteur = fenetre.innerHeight || 800;
  if (largeur <= LARGEUR_TELEPHONE_MAX) return true;
  const grossier = typeof fenetre.matchMedia === 'function' && fenetre.matchMedia('(pointer: coarse)').matches;
  return grossier && hauteur <= 500 && largeur <= 920;
}

/** Runs the phone layout test, sets or removes the root class and returns the result. */
export function majClasseTelephone(fenetre: Window = window): boolean {
  const telephone = estDispositionTelephone(fenetre);
  fenetre.document.documentElement.classList.toggle(CLASSE_TELEPHONE, telephone);
  return telephone;
}

export function reglagesParDefaut(telephone: boolean = estDispositionTelephone()): ReglagesFormulaire {
  return { ...(telephone ? DEFAUTS_TELEPHONE : DEFAUTS_BUREAU) };
}

function cleFamille(telephone: boolean): string {
  return telephone ? CLE_FORMULAIRE_TELEPHONE : CLE_FORMULAIRE;
}

function borner(valeur: number, min: number, max: number): number {
  return Math.min(max, Math.max(min, valeur));
}

/** A missing, zero or non-numeric value takes the default before clamping. */
function nombreOuDefaut(valeur: unknown, defaut: number): number {
  return typeof valeur === 'number' && Number.isFinite(valeur) && valeur !== 0 ? valeur : defaut;
}

function bornerReglages(reglages: Partial<Record<keyof ReglagesFormulaire, unknown>>, defauts: ReglagesFormulaire) {
  return {
    hauteurChampPx: borner(
      nombreOuDefaut(reglages.hauteurChampPx, defauts.hauteurChampPx),
      HAUTEUR_CHAMP_MIN,
      HAUTEUR_CHAMP_MAX,
    ),
    espacementLibellePx: borner(
      nombreOuDefaut(reglages.espacementLibellePx, defauts.espacementLibellePx),
      ESPACEMENT_LIBELLE_MIN,
      ESPACEMENT_LIBELLE_MAX,
    ),
  };
}

function objetStocke(cle: string | null): Record<string, unknown> | null {
  if (cle === null) return null;
  const texte = lireStockage(cle);
  if (texte === null) return null;
  const valeur: unknown = JSON.parse(texte);
  return typeof valeur === 'object' && valeur !== null && !Array.isArray(valeur)
    ? (valeur as Record<string, unknown>)
    : {};
}

function ecrireReglages(famille: string, compteId: string | null | undefined, valeur: ReglagesStockes): void {
  const texte = JSON.stringify(valeur);
  ecrireStockage(famille, texte);
  const cle = cleParCompte(famille, compteId);
  if (cle !== null) ecrireStockage(cle, texte);
}

/**
 * The form layout settings of the current device class: the account's
 * value when there is one, else the device's, clamped. On a phone, the
 * desktop defaults (44/8) never chosen by hand turn into 40/2 and are
 * written back. Any storage or parse error gives the defaults.
 */
export function lireReglagesFormulaire(
  compteId?: string | null,
  telephone: boolean = estDispositionTelephone(),
): ReglagesFormulaire {
  const famille = cleFamille(telephone);
  const defauts = reglagesParDefaut(telephone);
  try {
    const cleCompte = cleParCompte(famille, compteId);
    const stocke =
      (cleCompte !== null && lireStockage(cleCompte) !== null ? objetStocke(cleCompte) : null) ??
      objetStocke(famille);
    if (stocke === null) return defauts;
    const reglages = bornerReglages(stocke, defauts);
    if (
      telephone &&
      stocke.personnaliseParUtilisateur !== true &&
      reglages.hauteurChampPx === DEFAUTS_BUREAU.hauteurChampPx &&
      reglages.espacementLibellePx === DEFAUTS_BUREAU.espacementLibellePx
    ) {
      ecrireReglages(famille, compteId, { ...DEFAUTS_TELEPHONE, personnaliseParUtilisateur: false, versionSchema: 2 });
      return { ...DEFAUTS_TELEPHONE };
    }
    return reglages;
  } catch {
    return defauts;
  }
}

/** The stored personalisation flag (account's key first); false when none can be read. */
function drapeauPersonnalise(famille: string, compteId: string | null | undefined): boolean {
  try {
    const cleCompte = cleParCompte(famille, compteId);
    const stocke =
      (cleCompte !== null && lireStockage(cleCompte) !== null ? objetStocke(cleCompte) : null) ??
      objetStocke(famille);
    return stocke?.personnaliseParUtilisateur === true;
  } catch {
    return false;
  }
}

/**
 * Clamps the pair, applies it as the root's `--kestor-field-height` and
 * `--kestor-label-gap`, and stores it for the device class and the account.
 * Returns the clamped pair.
 */
export function ecrireEtAppliquerReglages(
  reglages: ReglagesFormulaire,
  compteId?: string | null,
  telephone: boolean = estDispositionTelephone(),
): ReglagesFormulaire {
  const famille = cleFamille(telephone);
  const bornes = bornerReglages(reglages, reglagesParDefaut(telephone));
  const racine = document.documentElement.style;
  racine.setProperty('--kestor-field-height', `${bornes.hauteurChampPx}px`);
  racine.setProperty('--kestor-label-gap', `${bornes.espacementLibellePx}px`);
  ecrireReglages(famille, compteId, {
    ...bornes,
    personnaliseParUtilisateur: drapeauPersonnalise(famille, compteId),
    versionSchema: 2,
  });
  return bornes;
}
