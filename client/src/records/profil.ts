/** The organisation profile and the table of known countries. */

export interface ProfilOrganisation {
  nomOrganisme: string;
  niveaux: string[];
  paysCode: string;
  devise: string;
  mentionsDroite: string;
  villeSignature: string;
  signataireTitre: string;
  signataireNom: string;
  signataireFonction: string;
  afficherLogo: boolean;
  apposerSignature: boolean;
  apposerCachet: boolean;
  logoDataUrl?: string;
  signatureDataUrl?: string;
  cachetDataUrl?: string;
}

export interface Pays {
  nom: string;
  code: string;
  indicatif: string;
  devise: string;
  deviseAffichee: string;
}

/** Also the entry used for an unknown code. */
const PAYS_DEFAUT: Readonly<Pays> = {
  nom: 'République du Congo',
  code: 'CG',
  indicatif: '+242',
  devise: 'XAF',
  deviseAffichee: 'FCFA',
};

export const PAYS: readonly Readonly<Pays>[] = [
  { nom: 'Cameroun', code: 'CM', indicatif: '+237', devise: 'XAF', deviseAffichee: 'FCFA' },
  { nom: 'République centrafricaine', code: 'CF', indicatif: '+236', devise: 'XAF', deviseAffichee: 'FCFA' },
  PAYS_DEFAUT,
  { nom: 'Gabon', code: 'GA', indicatif: '+241', devise: 'XAF', deviseAffichee: 'FCFA' },
  { nom: 'Tchad', code: 'TD', indicatif: '+235', devise: 'XAF', deviseAffichee: 'FCFA' },
  { nom: 'Bénin', code: 'BJ', indicatif: '+229', devise: 'XOF', deviseAffichee: 'FCFA' },
  { nom: 'Burkina Faso', code: 'BF', indicatif: '+226', devise: 'XOF', deviseAffichee: 'FCFA' },
  { nom: "Côte d'Ivoire", code: 'CI', indicatif: '+225', devise: 'XOF', deviseAffichee: 'FCFA' },
  { nom: 'Mali', code: 'ML', indicatif: '+223', devise: 'XOF', deviseAffichee: 'FCFA' },
  { nom: 'Niger', code: 'NE', indicatif: '+227', devise: 'XOF', deviseAffichee: 'FCFA' },
  { nom: 'Sénégal', code: 'SN', indicatif: '+221', devise: 'XOF', deviseAffichee: 'FCFA' },
  { nom: 'Togo', code: 'TG', indicatif: '+228', devise: 'XOF', deviseAffichee: 'FCFA' },
  { nom: 'République démocratique du Congo', code: 'CD', indicatif: '+243', devise: 'CDF', deviseAffichee: 'CDF' },
];

export function paysParCode(code: unknown): Readonly<Pays> {
  return PAYS.find((p) => p.code === code) ?? PAYS_DEFAUT;
}

function mentionsPays(pays: Readonly<Pays>): string {
  return `${pays.nom}\nDevise : ${pays.deviseAffichee} (${pays.devise})`;
}

/** Defaults of the profile; a fresh object each time, so callers may change it. */
export function profilDefaut(): ProfilOrganisation {
  return {
    nomOrganisme: 'Mon Entreprise',
    niveaux: [],
    paysCode: 'CG',
    devise: 'FCFA',
    mentionsDroite: mentionsPays(PAYS_DEFAUT),
    villeSignature: 'Brazzaville',
    signataireTitre: '',
    signataireNom: '',
    signataireFonction: 'Le Responsable',
    afficherLogo: false,
    apposerSignature: false,
    apposerCachet: false,
  };
}

const CHAMPS_TEXTE = [
  'nomOrganisme',
  'paysCode',
  'devise',
  'mentionsDroite',
  'villeSignature',
  'signataireTitre',
  'signataireNom',
  'signataireFonction',
] as const;
const CHAMPS_BOOLEEN = ['afficherLogo', 'apposerSignature', 'apposerCachet'] as const;
const CHAMPS_IMAGE = ['logoDataUrl', 'signatureDataUrl', 'cachetDataUrl'] as const;

/**
 * The stored profile laid over the defaults. A field that is missing, or
 * whose value is not of the field's kind, takes its default, so screens and
 * documents never meet a null currency or name; fields this version does not
 * know are kept as they are.
 */
export function profilAvecDefauts(brut: unknown): ProfilOrganisation {
  const profil = profilDefaut();
  if (typeof brut !== 'object' || brut === null || Array.isArray(brut)) return profil;
  const stocke = brut as Record<string, unknown>;
  const resultat: Record<string, unknown> = { ...stocke, ...profil };
  for (const cle of CHAMPS_TEXTE) {
    const v = stocke[cle];
    if (typeof v === 'string') resultat[cle] = v;
  }
  for (const cle of CHAMPS_BOOLEEN) {
    const v = stocke[cle];
    if (typeof v === 'boolean') resultat[cle] = v;
  }
  for (const cle of CHAMPS_IMAGE) {
    const v = stocke[cle];
    if (typeof v === 'string') resultat[cle] = v;
    else Reflect.deleteProperty(resultat, cle);
  }
  const niveaux = stocke.niveaux;
  if (Array.isArray(niveaux)) resultat.niveaux = niveaux.filter((n): n is string => typeof n === 'string');
  return resultat as unknown as ProfilOrganisation;
}

/** The profile after choosing a country: code, displayed currency and the header mention follow it. */
export function changerPays(profil: ProfilOrganisation, pays: Readonly<Pays>): ProfilOrganisation {
  return { ...profil, paysCode: pays.code, devise: pays.deviseAffichee, mentionsDroite: mentionsPays(pays) };
}
