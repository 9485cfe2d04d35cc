/**
 * Adaptive form grid: each field gets a width profile and weight from its
 * key, type and label; fields are packed into rows of about 100, lonely short
 * fields are rebalanced, and each row's 100 % is shared by weight. On phones,
 * two consecutive narrow fields share a line.
 */
import type { DefinitionChamp } from '../records/catalogue';
import { presentationChamp } from '../records/presentation';

export type Profil = 'pleine_largeur' | 'compact' | 'modere' | 'genereux' | 'etendu';

export const POIDS: Readonly<Record<Profil, number>> = {
  pleine_largeur: 100,
  compact: 10,
  modere: 20,
  genereux: 30,
  etendu: 40,
};

const LONG_TEXTE =
  /observations?|commentaires?|remarques?|notes?_?long|description_?long|protocole|programme_?detail|consignes|bibliographie/i;
const CLE_COMPACTE =
  /^(?:age|coefficient|coef|credits?(?:_ects|_valides)?|seuil(?:_alerte|_mini)?|nb_.*|nombre_.*|quantite(?:_stock)?|qte|effectif(?:_presents)?|nouveaux_visiteurs|taille_foyer|duree(?:_jours|_minutes)?|heures(?:_prevues)?|temps_compose|note(?:_obtenue|_visee)?|taux|pourcent(?:age)?|rang|etage|places|chambres|pax|score|code_postal|cp)$/i;
const MOT_AGE = /(?:^|[^\p{L}\p{N}])[âa]ge(?![\p{L}\p{N}])/iu;
const CLE_GRANDEUR =
  /kilometr|compteur|annee|surface|superficie|montant|prix|cout|valeur|budget|solde|reste|verse|attendu|salaire|loyer|taxe/i;
const CLE_CODE = /^(?:code|ref|reference|numero|num|matricule)(?:_|$)/i;
const CLE_PERSONNE =
  /nom_complet|nom_prenom|client_nom|patient_nom|conducteur_nom|nom_patient|nom_client|nom_fidele|nom_organisme|nom_structure|signataire_nom|chauffeur|beneficiaire|employe|salarie|fidele|responsable|prescripteur|enseignant|designation|intitule|libelle|motif|sujet|theme|objet|formation|matiere|medicament|article|prestation|evenement|email|courriel/i;
const CLE_LIEU =
  /adresse|rue|avenue|boulevard|voie|lieu|emplacement|etablissement|universite|centre|organisme|prestataire|fournisseur|grossiste|bailleur|compagnie|hotel|destination|consulat|departement|ministere|classe_therapeutique|categorie|rubrique|poste|volet|bloc|service|guichet|chapitre|procedure|itineraire|trajet|bien|logement|immeuble|fonction|signataire_fonction|mutuelle|entite/i;
const CLE_MODEREE =
  /ville|commune|localite|quartier|cellule|pays|zone|telephone|tel|whatsapp|date|statut|etat|mode_|sens|type_|session|serie|niveau|salle|amphi|rayon|creneau|plaque|immatriculation|lot|code|ref|reference|numero|num|matricule|civilite|sexe|genre|pin|identifiant|kilometr|surface|superficie/i;
const LIBELLE_MODERE = /(?:^|[^\p{L}\p{N}])(?:ville|commune|localité|téléphone)(?![\p{L}\p{N}])/iu;

/** Width profile of a field; the first rule that applies wins. */
export function profilChamp(champ: DefinitionChamp): Profil {
  const { cle, type, libelle } = champ;
  if (type === 'textarea' || LONG_TEXTE.test(cle)) return 'pleine_largeur';
  if (CLE_COMPACTE.test(cle) || MOT_AGE.test(libelle)) return 'compact';
  if ((type === 'entier' || (type as string) === 'decimal') && !CLE_GRANDEUR.test(cle)) return 'compact';
  if (type === 'date' || type === 'montant' || type === 'calcule' || type === 'statut') return 'modere';
  if (CLE_CODE.test(cle)) return 'modere';
  if (type === 'select') {
    const longue = (champ.options ?? []).some((o) => o.length > 24);
    return longue || CLE_LIEU.test(cle) ? 'genereux' : 'modere';
  }
  if (CLE_PERSONNE.test(cle) || /nom complet/i.test(libelle)) return 'etendu';
  if (CLE_LIEU.test(cle) || /(?:^|[^\p{L}])adresse(?![\p{L}])/iu.test(libelle)) return 'genereux';
  if (CLE_MODEREE.test(cle) || LIBELLE_MODERE.test(libelle)) return 'modere';
  if (champ.court) return 'modere';
  return 'genereux';
}

interface Place {
  champ: DefinitionChamp;
  poids: number;
}

/** Packs the fields into rows: a full-width field alone, otherwise up to 100 and at most 4 fields. */
function rangees(places: readonly Place[]): Place[][] {
  const lignes: Place[][] = [];
  let courante: Place[] = [];
  let total = 0;
  const fermer = () => {
    if (courante.length > 0) lignes.push(courante);
    courante = [];
    total = 0;
  };
  for (const p of places) {
    if (p.poids === 100) {
      fermer();
      lignes.push([p]);
      continue;
    }
    if (courante.length > 0 && (total + p.poids > 100 || courante.length >= 4)) fermer();
    courante.push(p);
    total += p.poids;
  }
  fermer();
  return lignes;
}

const poidsTotal = (ligne: readonly Place[]): number => ligne.reduce((t, p) => t + p.poids, 0);
const pleineLargeur = (ligne: readonly Place[]): boolean => ligne.some((p) => p.poids === 100);

/** A lonely short field joins the previous row, or takes its last field as company. */
function reequilibrer(lignes: Place[][]): Place[][] {
  const r = lignes.map((l) => [...l]);
  let i = 1;
  while (i < r.length) {
    const ligne = r[i];
    const precedente = r[i - 1];
    const seul = ligne?.[0];
    if (ligne === undefined || precedente === undefined || seul === undefined) break;
    if (ligne.length === 1 && seul.poids <= 30 && !pleineLargeur(precedente)) {
      if (precedente.length < 4 && poidsTotal(precedente) + seul.poids <= 115) {
        precedente.push(seul);
        r.splice(i, 1);
        continue;
      }
      if (precedente.length >= 2) {
        const dernier = precedente.pop();
        if (dernier !== undefined) ligne.unshift(dernier);
      }
    }
    i += 1;
  }
  return r;
}

/**
 * Shares 100 % among a row's fields by weight. Shortfalls from rounding down
 * go to the largest fractional parts first; comparisons use integer
 * remainders so that equal fractions tie exactly.
 */
export function partager(poids: readonly number[]): number[] {
  const n = poids.length;
  if (n === 0) return [];
  if (n === 1) return [100];
  const somme = poids.reduce((t, p) => t + p, 0);
  if (somme === 100) return [...poids];
  if (somme === 0) {
    const part = Math.floor(100 / n);
    return poids.map((_, i) => (i === 0 ? 100 - part * (n - 1) : part));
  }
  const parts = poids.map((p) => Math.max(10, Math.floor((100 * p) / somme)));
  let ecart = 100 - parts.reduce((t, p) => t + p, 0);
  if (ecart > 0) {
    const ordre = poids
      .map((p, i) => ({ i, reste: (100 * p) % somme, p }))
      .sort((a, b) => b.reste - a.reste || b.p - a.p || a.i - b.i);
    for (let k = 0; ecart > 0; k = (k + 1) % n, ecart -= 1) {
      const i = ordre[k]?.i ?? 0;
      parts[i] = (parts[i] ?? 0) + 1;
    }
  }
  while (ecart < 0) {
    let choisi = -1;
    parts.forEach((p, i) => {
      if (p > 10 && (choisi < 0 || p > (parts[choisi] ?? 0))) choisi = i;
    });
    if (choisi < 0) break;
    parts[choisi] = (parts[choisi] ?? 0) - 1;
    ecart += 1;
  }
  return parts;
}

export interface PlaceChamp {
  champ: DefinitionChamp;
  profil: Profil;
  pourcentage: number;
  ligne: number;
  colonneMobile: 'half' | 'full';
}

/** Phone lines: two consecutive half-column fields share one. */
function colonnesMobiles(champs: readonly DefinitionChamp[], devise: string): Map<string, 'half' | 'full'> {
  const demi = champs.map((c) => presentationChamp(c, devise).demiColonne);
  const resultat = new Map<string, 'half' | 'full'>();
  for (let i = 0; i < champs.length; i += 1) {
    const champ = champs[i];
    if (champ === undefined) continue;
    const suivant = champs[i + 1];
    if (demi[i] === true && demi[i + 1] === true && suivant !== undefined) {
      resultat.set(champ.cle, 'half');
      resultat.set(suivant.cle, 'half');
      i += 1;
    } else {
      resultat.set(champ.cle, 'full');
    }
  }
  return resultat;
}

/** The whole layout of a form, fields in catalogue order. */
export function agencementFormulaire(champs: readonly DefinitionChamp[], devise = 'FCFA'): PlaceChamp[] {
  const profils = new Map(champs.map((c) => [c.cle, profilChamp(c)] as const));
  const places = champs.map((champ) => ({ champ, poids: POIDS[profils.get(champ.cle) ?? 'genereux'] }));
  const mobiles = colonnesMobiles(champs, devise);
  const resultat: PlaceChamp[] = [];
  reequilibrer(rangees(places)).forEach((ligne, index) => {
    const parts = partager(ligne.map((p) => p.poids));
    ligne.forEach((p, k) => {
      resultat.push({
        champ: p.champ,
        profil: profils.get(p.champ.cle) ?? 'genereux',
        pourcentage: parts[k] ?? 100,
        ligne: index,
        colonneMobile: mobiles.get(p.champ.cle) ?? 'full',
      });
    });
  });
  return resultat;
}
