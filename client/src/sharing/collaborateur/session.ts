/**
 * A collaborator's session with the owner's LAN server: token, account,
 * snapshot tables with the drafts laid over them, online flag, the draft
 * queue and its replay, the 4-second cycle and the sign-outs. The frame
 * subscribes to it and redraws on every change.
 */
import type { ChoixConflit, ConflitSync } from '../../backup/conflits';
import { TABLES_MODULES } from '../../records/catalogue';
import { texteInstant, uuidV4 } from '../../records/contexte';
import { profilAvecDefauts, type ProfilOrganisation } from '../../records/profil';
import { compterTables, type CompteursModules } from '../../workspace/compteurs';
import type { MutationExterne, ReponseMutation, TablesExternes } from '../../workspace/donnees';
import {
  aEnvoyer,
  ajouterBrouillon,
  conflitsStockes,
  ecrireFile,
  lireFile,
  rejouerFile,
  retirerFiche,
  tablesAvecBrouillons,
  type Brouillon,
  type Refus,
} from './brouillons';
import { creerClientWifi, type ClientWifi, type Json, type Mutation } from './client';
import type { InfoHote } from './detection';

export const CLE_JETON = 'kestor-wifi-secondary-token';
export const INTERVALLE_SYNCHRO_MS = 4000;
/** Well inside the server's 5-minute idle limit. */
export const INTERVALLE_MAINTIEN_MS = 60_000;

export const MESSAGES_SESSION = {
  deconnexionDemandee: "Vous avez été déconnecté de l'équipe.",
  revoqueSnapshot: 'Votre session a été révoquée ou a expiré.',
  revoqueEnvoi: 'Session révoquée ou expirée par le Propriétaire.',
  sessionInactive: 'Session Wi-Fi non active.',
  brouillon: 'Hors ligne : opération mise en brouillon local et sera synchronisée au retour du Wi-Fi.',
  brouillonImpossible:
    "Hors ligne, et le brouillon n'a pas pu être enregistré sur cet appareil (stockage plein ou refusé) : la modification n'est pas conservée.",
  conflit: 'Conflit de version détecté (HTTP 409) : choisissez la version à conserver.',
  refus: "Action refusée par l'appareil maître.",
  resolutionHorsLigne: 'appareil maître injoignable (hors ligne). Réessayez au retour du Wi-Fi.',
} as const;

/** The account as the server shows it (its secrets removed). */
export interface CompteCollaborateur {
  id: string;
  identifiant: string;
  nom_complet: string;
  role: string;
  actif: boolean;
}

export interface EtatCollaborateur {
  info: InfoHote | null;
  code: string;
  jeton: string;
  compte: CompteCollaborateur | null;
  profil: ProfilOrganisation | null;
  tables: TablesExternes | null;
  compteurs: CompteursModules;
  enLigne: boolean;
  messageRejoindre: string;
  /** Drafts of the signed-in account still to send. */
  enAttente: number;
  /** The last replay's refusals, until closed. */
  avis: string | null;
}

export interface DependancesSession {
  client?: ClientWifi;
  session?: Storage | null;
  local?: Storage | null;
  maintenant?: () => number;
  uuid?: () => string;
}

function stockage(nom: 'sessionStorage' | 'localStorage'): Storage | null {
  try {
    return globalThis[nom];
  } catch {
    return null;
  }
}

function estObjet(v: unknown): v is Json {
  return typeof v === 'object' && v !== null && !Array.isArray(v);
}

function compteDe(v: unknown): CompteCollaborateur | null {
  if (!estObjet(v)) return null;
  const texte = (x: unknown) => (typeof x === 'string' ? x : '');
  return {
    ...v,
    id: texte(v.id),
    identifiant: texte(v.identifiant),
    nom_complet: texte(v.nom_complet) || texte(v.identifiant),
    role: texte(v.role) || 'lecteur',
    actif: v.actif !== false,
  };
}

function libelleFiche(b: Brouillon): string {
  const id = typeof b.record?.id === 'string' ? b.record.id : (b.id ?? '');
  return `${b.type === 'delete' ? 'suppression' : 'fiche'} ${id.slice(0, 12)}`;
}

export function texteRefus(refus: readonly Refus[]): string | null {
  if (refus.length === 0) return null;
  const lignes = refus.map((r) => `${r.brouillon.table} · ${libelleFiche(r.brouillon)} : ${r.message}`);
  return `Modification(s) hors ligne refusée(s) par l'appareil maître — ${lignes.join(' ; ')}`;
}

export class SessionCollaborateur {
  private etatCourant: EtatCollaborateur;
  private readonly abonnes = new Set<() => void>();
  readonly client: ClientWifi;
  private readonly session: Storage | null;
  private readonly local: Storage | null;
  private readonly maintenant: () => number;
  private readonly uuid: () => string;
  /** The tables of the newest snapshot taken, before the drafts. */
  private brut: Json | null = null;
  private revisionSnapshot = -1;
  private dernierAppelAuthentifie = 0;
  private minuteur: ReturnType<typeof setInterval> | null = null;
  private cycleEnCours = false;
  private ajouterConflits: (c: readonly ConflitSync[]) => void = () => undefined;

  constructor(info: InfoHote | null, code: string, deps: DependancesSession = {}) {
    this.client = deps.client ?? creerClientWifi();
    this.session = deps.session === undefined ? stockage('sessionStorage') : deps.session;
    this.local = deps.local === undefined ? stockage('localStorage') : deps.local;
    this.maintenant = deps.maintenant ?? Date.now;
    this.uuid = deps.uuid ?? uuidV4;
    this.etatCourant = {
      info,
      code,
      jeton: '',
      compte: null,
      profil: null,
      tables: null,
      compteurs: {},
      enLigne: true,
      messageRejoindre: '',
      enAttente: 0,
      avis: null,
    };
  }

  get etat(): EtatCollaborateur {
    return this.etatCourant;
  }

  abonner(rappel: () => void): () => void {
    this.abonnes.add(rappel);
    return () => this.abonnes.delete(rappel);
  }

  /** Where the conflicts met by sends and replays go (the frame's dialog). */
  brancherConflits(ajouter: (c: readonly ConflitSync[]) => void): void {
    this.ajouterConflits = ajouter;
  }

  private changer(partiel: Partial<EtatCollaborateur>): void {
    this.etatCourant = { ...this.etatCourant, ...partiel };
    for (const rappel of this.abonnes) rappel();
  }

  private compteId(): string {
    return this.etatCourant.compte?.id ?? '';
  }

  // ---- Token

  private lireJeton(): string {
    try {
      return this.session?.getItem(CLE_JETON) ?? '';
    } catch {
      return '';
    }
  }

  private ecrireJeton(jeton: string): void {
    try {
      if (jeton === '') this.session?.removeItem(CLE_JETON);
      else this.session?.setItem(CLE_JETON, jeton);
    } catch {
      // The session then lasts as long as the page.
    }
  }

  // ---- Snapshot

  private recalculer(): void {
    const file = lireFile(this.local);
    const compteId = this.compteId();
    const partiel: Partial<EtatCollaborateur> = { enAttente: aEnvoyer(file, compteId).length };
    if (this.brut !== null) {
      const tables = tablesAvecBrouillons(this.brut, TABLES_MODULES, file, compteId);
      partiel.tables = tables;
      partiel.compteurs = compterTables(tables);
    }
    this.changer(partiel);
  }

  /** Takes a snapshot answer unless a newer one was already taken (two refreshes in flight). */
  private prendreSnapshot(r: Json): void {
    const revision = typeof r.revision === 'number' ? r.revision : 0;
    if (revision < this.revisionSnapshot) return;
    const partiel: Partial<EtatCollaborateur> = { enLigne: true };
    if (r.structure !== undefined) partiel.profil = profilAvecDefauts(r.structure);
    const compte = compteDe(r.compte);
    if (compte !== null) partiel.compte = compte;
    this.changer(partiel);
    if (estObjet(r.tables)) {
      this.revisionSnapshot = revision;
      this.brut = r.tables;
    }
    this.recalculer();
  }

  /** Start-up: a token kept in this tab signs in again without the join screen. */
  async restaurer(): Promise<void> {
    const jeton = this.lireJeton();
    if (jeton === '') return;
    const r = await this.client.snapshot(jeton);
    this.dernierAppelAuthentifie = this.maintenant();
    if (r.ok === true && estObjet(r.compte)) {
      this.changer({ jeton });
      this.prendreSnapshot(r);
      this.rappelerConflitsStockes();
      return;
    }
    this.ecrireJeton('');
    if (typeof r.erreur === 'string' && r.erreur !== '') this.changer({ messageRejoindre: r.erreur });
  }

  /** The join screen's successful sign-in answer. */
  async completerConnexion(reponse: Json): Promise<void> {
    const jeton = typeof reponse.token === 'string' ? reponse.token : '';
    this.ecrireJeton(jeton);
    this.dernierAppelAuthentifie = this.maintenant();
    this.revisionSnapshot = -1;
    this.brut = null;
    const compte = compteDe(reponse.compte);
    // The drafts waiting for this account show from the first frame, not only once the snapshot is in.
    const enAttente = aEnvoyer(lireFile(this.local), compte?.id ?? '').length;
    const partiel: Partial<EtatCollaborateur> = { jeton, compte, messageRejoindre: '', avis: null, enAttente };
    if (reponse.structure !== undefined) partiel.profil = profilAvecDefauts(reponse.structure);
    this.changer(partiel);
    this.rappelerConflitsStockes();
    await this.rafraichir();
  }

  private rappelerConflitsStockes(): void {
    const conflits = conflitsStockes(lireFile(this.local), this.compteId());
    if (conflits.length > 0) this.ajouterConflits(conflits);
  }

  async rafraichir(): Promise<void> {
    const jeton = this.etatCourant.jeton;
    if (jeton === '') return;
    const r = await this.client.snapshot(jeton);
    if (jeton !== this.etatCourant.jeton) return;
    if (r.revoque === true) {
      this.deconnecterLocalement(typeof r.erreur === 'string' ? r.erreur : MESSAGES_SESSION.revoqueSnapshot);
      return;
    }
    if (r.ok !== true) {
      this.changer({ enLigne: false });
      return;
    }
    this.dernierAppelAuthentifie = this.maintenant();
    this.prendreSnapshot(r);
  }

  /**
   * One tick while nothing is queued: the cheap information call, the
   * snapshot only when the server's revision moved, and now and then an
   * authenticated call so that the session never idles out.
   */
  private async surveiller(): Promise<void> {
    const jeton = this.etatCourant.jeton;
    let revision: number | null;
    try {
      const info = await this.client.info();
      revision = typeof info.revision === 'number' ? info.revision : null;
    } catch {
      this.changer({ enLigne: false });
      return;
    }
    if (revision === null || revision !== this.revisionSnapshot || !this.etatCourant.enLigne) {
      await this.rafraichir();
      return;
    }
    if (this.maintenant() - this.dernierAppelAuthentifie < INTERVALLE_MAINTIEN_MS) return;
    const r = await this.client.maintenir(jeton);
    if (jeton !== this.etatCourant.jeton) return;
    if (r.revoque === true) this.deconnecterLocalement(r.erreur ?? MESSAGES_SESSION.revoqueSnapshot);
    else if (r.horsLigne === true) this.changer({ enLigne: false });
    else this.dernierAppelAuthentifie = this.maintenant();
  }

  // ---- Changes

  /** The module screen's `onMutationExterne`. */
  envoyerMutation = async (m: MutationExterne): Promise<ReponseMutation> => {
    const jeton = this.etatCourant.jeton;
    if (jeton === '') return { ok: false, message: MESSAGES_SESSION.sessionInactive };
    const opRecord = m.record?.op_uuid;
    const mutation: Mutation = {
      op_uuid: typeof opRecord === 'string' && opRecord !== '' ? opRecord : this.uuid(),
      type: m.type,
      table: m.table,
      cree_le: texteInstant(this.maintenant()),
    };
    if (m.record !== undefined) mutation.record = m.record;
    if (m.id !== undefined) mutation.id = m.id;
    if (m.base_version !== undefined) mutation.base_version = m.base_version;

    const r = await this.client.envoyer(jeton, mutation, false);
    if (r.revoque === true) {
      const message = r.erreur ?? MESSAGES_SESSION.revoqueEnvoi;
      this.deconnecterLocalement(message);
      return { ok: false, message };
    }
    if (r.horsLigne === true) {
      this.changer({ enLigne: false });
      const file = ajouterBrouillon(lireFile(this.local), { ...mutation, compte_id: this.compteId() });
      if (!ecrireFile(file, this.local)) return { ok: false, message: MESSAGES_SESSION.brouillonImpossible };
      this.recalculer();
      const reponse: ReponseMutation = { ok: true, horsLigne: true, message: MESSAGES_SESSION.brouillon };
      if (m.record !== undefined) reponse.record = m.record;
      return reponse;
    }
    this.dernierAppelAuthentifie = this.maintenant();
    if (r.conflit === true && r.current !== undefined && m.record !== undefined) {
      this.ajouterConflits([
        { id: typeof m.record.id === 'string' ? m.record.id : '', table: m.table, local: m.record as ConflitSync['local'], distant: r.current as ConflitSync['distant'], source: 'wifi' },
      ]);
      return { ok: false, conflit: true, message: MESSAGES_SESSION.conflit };
    }
    if (r.ok) {
      this.changer({ enLigne: true });
      await this.rafraichir();
      const reponse: ReponseMutation = { ok: true };
      const record = r.record ?? m.record;
      if (record !== undefined) reponse.record = record;
      return reponse;
    }
    return { ok: false, message: r.erreur ?? MESSAGES_SESSION.refus };
  };

  async rejouer(): Promise<void> {
    const jeton = this.etatCourant.jeton;
    const compteId = this.compteId();
    if (jeton === '' || aEnvoyer(lireFile(this.local), compteId).length === 0) return;
    const depart = lireFile(this.local);
    const r = await rejouerFile(depart, compteId, (m) => this.client.envoyer(jeton, m, false));
    // Drafts made while the replay ran are kept behind the result.
    const connus = new Set(depart.map((b) => b.op_uuid));
    ecrireFile([...r.file, ...lireFile(this.local).filter((b) => !connus.has(b.op_uuid))], this.local);
    if (r.revoque !== null) {
      this.deconnecterLocalement(r.revoque);
      return;
    }
    if (r.envoye) this.dernierAppelAuthentifie = this.maintenant();
    const avis = r.refus.length > 0 ? { avis: texteRefus(r.refus) } : {};
    this.changer({ enLigne: !r.horsLigne, ...avis });
    if (r.conflits.length > 0) this.ajouterConflits(r.conflits);
    this.recalculer();
    if (!r.horsLigne && aEnvoyer(lireFile(this.local), compteId).length === 0) await this.rafraichir();
  }

  /** The timer's tick and the banner's "Synchroniser". */
  async synchroniser(): Promise<void> {
    if (this.cycleEnCours || this.etatCourant.jeton === '' || this.etatCourant.compte === null) return;
    this.cycleEnCours = true;
    try {
      if (aEnvoyer(lireFile(this.local), this.compteId()).length > 0) await this.rejouer();
      else await this.surveiller();
    } finally {
      this.cycleEnCours = false;
    }
  }

  demarrerMinuteur(): void {
    if (this.minuteur !== null) return;
    this.minuteur = setInterval(() => void this.synchroniser(), INTERVALLE_SYNCHRO_MS);
  }

  arreterMinuteur(): void {
    if (this.minuteur !== null) clearInterval(this.minuteur);
    this.minuteur = null;
  }

  fermerAvis(): void {
    this.changer({ avis: null });
  }

  // ---- Conflicts

  /** The dialog's choice for a conflict met on the owner's server. */
  resoudreWifi = async (conflit: ConflitSync, choix: ChoixConflit): Promise<string> => {
    const jeton = this.etatCourant.jeton;
    if (choix === 'local' && jeton !== '') {
      const distant = conflit.distant.version_enregistrement;
      const mutation: Mutation = {
        op_uuid: this.uuid(),
        type: 'upsert',
        table: conflit.table,
        record: conflit.local,
        cree_le: texteInstant(this.maintenant()),
      };
      if (typeof distant === 'number') mutation.base_version = distant;
      const r = await this.client.envoyer(jeton, mutation, true);
      // The change stays queued and the conflict stays open unless the server took it.
      if (r.revoque === true) {
        const message = r.erreur ?? MESSAGES_SESSION.revoqueEnvoi;
        this.deconnecterLocalement(message);
        throw new Error(message);
      }
      if (!r.ok) {
        if (r.horsLigne === true) this.changer({ enLigne: false });
        throw new Error(r.horsLigne === true ? MESSAGES_SESSION.resolutionHorsLigne : (r.erreur ?? MESSAGES_SESSION.refus));
      }
    }
    ecrireFile(retirerFiche(lireFile(this.local), this.compteId(), conflit.table, conflit.id), this.local);
    this.recalculer();
    await this.rafraichir();
    const issue = choix === 'local' ? 'version locale conservée' : 'version distante appliquée';
    return `Conflit résolu sur ${conflit.id.slice(0, 10)} (${issue}).`;
  };

  // ---- Sign-out

  /** Forced sign-out (revocation, expiry): only this phone forgets the session. */
  deconnecterLocalement(message: string): void {
    this.ecrireJeton('');
    this.arreterMinuteur();
    this.brut = null;
    this.revisionSnapshot = -1;
    this.changer({ jeton: '', compte: null, tables: null, compteurs: {}, messageRejoindre: message, enAttente: 0, avis: null });
  }

  /** Requested sign-out and the inactivity limits: the server ends the session too. */
  async deconnecter(message: string = MESSAGES_SESSION.deconnexionDemandee): Promise<void> {
    const jeton = this.etatCourant.jeton;
    this.ecrireJeton('');
    this.deconnecterLocalement(message);
    if (jeton !== '') await this.client.deconnexion(jeton);
  }
}
