/** Record form logic: drafts, starting values and validation. */
import { avecCalcules, champCode, cleCode, nouvelEnregistrement, type DefinitionModule, type ValeursModule } from '../records/catalogue';
import { verifierDateStricte } from '../records/dates';

/** "kestor-draft-module1-op", or "-form" in training mode. */
export function cleBrouillon(moduleId: string, formation: boolean): string {
  return `kestor-draft-${moduleId}-${formation ? 'form' : 'op'}`;
}

/** The stored draft; an unreadable one, or none, is empty. Storage errors are ignored. */
export function lireBrouillon(cle: string): ValeursModule {
  try {
    const texte = localStorage.getItem(cle);
    if (texte === null) return {};
    const valeur: unknown = JSON.parse(texte);
    return typeof valeur === 'object' && valeur !== null && !Array.isArray(valeur) ? (valeur as ValeursModule) : {};
  } catch {
    return {};
  }
}

export function ecrireBrouillon(cle: string, valeurs: ValeursModule): void {
  try {
    localStorage.setItem(cle, JSON.stringify(valeurs));
  } catch {
    // Full or blocked storage: the form keeps its values; only the draft is missing.
  }
}

export function effacerBrouillon(cle: string): void {
  try {
    localStorage.removeItem(cle);
  } catch {
    // Nothing to do: a stale draft only pre-fills the next new record.
  }
}

function vide(valeur: unknown): boolean {
  return valeur === undefined || valeur === null || (typeof valeur === 'string' && valeur === '');
}

/**
 * Values of a new record: the draft's field values, with every missing or
 * empty one set to its default (new code, today, first option). A draft's
 * code that a record of the module took meanwhile (`pris`) gives way to a
 * new one. Keys that are not fields of the module are left out of the
 * draft's reading.
 */
export function valeursNouvelles(
  module: DefinitionModule,
  brouillon: ValeursModule,
  maintenant: Date = new Date(),
  pris: ReadonlySet<string> = new Set(),
): ValeursModule {
  const defauts = nouvelEnregistrement(module, maintenant, pris);
  const code = champCode(module)?.cle;
  const valeurs: ValeursModule = {};
  for (const champ of module.champs) {
    const v = brouillon[champ.cle];
    const prisAilleurs = champ.cle === code && typeof v === 'string' && pris.has(cleCode(v));
    valeurs[champ.cle] = vide(v) || typeof v === 'boolean' || prisAilleurs ? defauts[champ.cle] : v;
  }
  return avecCalcules(module, valeurs);
}

/** Values of an edit: each field's stored value (empty text when missing) and the record's id. */
export function valeursEdition(module: DefinitionModule, enregistrement: Readonly<Record<string, unknown>>): ValeursModule {
  const valeurs: ValeursModule = {};
  for (const champ of module.champs) {
    const v = enregistrement[champ.cle];
    valeurs[champ.cle] = typeof v === 'string' || typeof v === 'number' ? v : '';
  }
  valeurs.id = typeof enregistrement.id === 'string' ? enregistrement.id : '';
  return valeurs;
}

export type ErreursChamps = Record<string, string>;

/** The values with every empty field that counts as 0 when left empty (`zeroSiVide`) set to 0. */
export function videsAZero(module: DefinitionModule, valeurs: ValeursModule): ValeursModule {
  const resultat: ValeursModule = { ...valeurs };
  for (const champ of module.champs) {
    const v = resultat[champ.cle];
    if (champ.zeroSiVide === true && (vide(v) || (typeof v === 'string' && v.trim() === ''))) resultat[champ.cle] = 0;
  }
  return resultat;
}

/**
 * Errors by field key, at most one per field: required first, then the
 * strict date check, then negative numbers.
 */
export function valider(module: DefinitionModule, valeurs: ValeursModule): ErreursChamps {
  const complet = avecCalcules(module, videsAZero(module, valeurs));
  const erreurs: ErreursChamps = {};
  for (const champ of module.champs) {
    const v = complet[champ.cle];
    const texte = typeof v === 'string' ? v.trim() : typeof v === 'number' ? String(v) : '';
    if (champ.obligatoire && texte === '') {
      erreurs[champ.cle] = `Le champ « ${champ.libelle} » est obligatoire.`;
    } else if (champ.type === 'date' && texte !== '') {
      const r = verifierDateStricte(texte);
      if (!r.valide) erreurs[champ.cle] = r.message;
    } else if ((champ.type === 'entier' || champ.type === 'montant') && texte !== '' && Number(texte) < 0) {
      erreurs[champ.cle] = `Le champ « ${champ.libelle} » ne peut pas être négatif.`;
    }
  }
  return erreurs;
}
