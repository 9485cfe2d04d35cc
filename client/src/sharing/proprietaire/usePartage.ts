/**
 * Sharing on the owner's device, held by the frame: the server status, the
 * 2-second pull cycle (never two at once), the pushes, the switch and the
 * revocation of a device. Locking the device does not stop the cycle.
 */
import { useEffect, useRef, useState } from 'preact/hooks';
import type { ConflitSync } from '../../backup/conflits';
import { hostDisponible, texteErreur } from '../../host/bridge';
import { texteInstant, type Contexte } from '../../records/contexte';
import { ajouterEntreeJournal } from '../../records/journal';
import type { ProfilOrganisation } from '../../records/profil';
import { generationSnapshot, suivreGeneration } from './changements';
import {
  arreterPartage,
  demarrerPartage,
  lireEtatPartage,
  pousserSnapshot,
  revoquerAppareil,
  statutParDefaut,
  tirerMutations,
  type ResultatTirage,
  type SessionWifi,
  type StatutServeur,
} from './commandes';
import { EVENEMENT_DONNEES_LAN } from './evenements';
import { construireSnapshotEnMorceaux } from './snapshot';
import { appliquerLot, garderTirage, tirageVide, type BilanApplication } from './tirage';

export const PERIODE_TIRAGE_MS = 2000;
/**
 * A change made on this device is pushed this long after the last of a burst
 * of changes, without waiting for the next cycle: the server has it well
 * within the cycle's period, and a burst (an import) makes one push.
 */
export const DELAI_POUSSEE_MS = 150;

export const MESSAGE_SANS_HOTE =
  "Le serveur Wi-Fi local intégré s'exécute nativement sur l'application Windows (.exe) et Android (.apk). En aperçu navigateur, utilisez les paquets de synchronisation (.json) ou lancez l'application installée.";
export const MESSAGE_ARRET = 'Partage Wi-Fi local arrêté. Aucun appareil secondaire ne peut plus se connecter.';

export interface MessagePartage {
  texte: string;
  erreur: boolean;
}

export interface OptionsPartage {
  ctx: Contexte | null;
  profil: ProfilOrganisation;
  modeCollaborateur: boolean;
  /** Module records were changed by collaborators: the frame recounts them. */
  onDonnees: () => void;
  /** Accounts were changed by a pull. */
  onComptes?: () => void;
  /** Collaborators deleted records changed here since: the frame queues them for the conflict dialog. */
  onConflits?: (conflits: readonly ConflitSync[]) => void;
}

export interface PartageProprietaire {
  statut: StatutServeur;
  /** Why the server refuses this device's data, while it does; null when the last push was taken. */
  erreurPoussee: string | null;
  /** Moves whenever a pull changed accounts or invitations: the team screen reads them again. */
  versionEquipe: number;
  basculer: (utilisateur: string) => Promise<MessagePartage>;
  revoquer: (session: SessionWifi, utilisateur: string) => Promise<string>;
  /** Pushes a snapshot when something changed since the last push (sharing active only). */
  pousser: () => Promise<void>;
  /** One pull cycle now (sharing active only). */
  tirer: () => Promise<void>;
  /** The stored profile changed: a cycle now and the timer starts again. */
  relancer: () => void;
}

/** Whether a pull's sessions or revision differ from the status on screen. */
function statutChange(courant: StatutServeur, tire: ResultatTirage): boolean {
  if (tire.revision !== undefined && tire.revision !== courant.revision) return true;
  return tire.sessions !== undefined && JSON.stringify(tire.sessions) !== JSON.stringify(courant.sessions);
}

/** Shown on the team screen while the server refuses the snapshots. */
export function messagePousseeRefusee(cause: string): string {
  return `Vos collaborateurs ne reçoivent plus vos derniers changements : le serveur Wi-Fi local a refusé les données de cet appareil (${cause.replace(/\.$/, '')}).`;
}

function libelleAppareil(s: SessionWifi): string {
  return `${s.identifiant} (${s.device_label})`;
}

export function usePartageProprietaire(options: OptionsPartage): PartageProprietaire {
  const [statut, setStatutEtat] = useState<StatutServeur>(statutParDefaut);
  const [versionEquipe, setVersionEquipe] = useState(0);
  const [erreurPoussee, setErreurPoussee] = useState<string | null>(null);
  const [relance, setRelance] = useState(0);
  const statutCourant = useRef(statut);
  const opts = useRef(options);
  opts.current = options;
  const enCours = useRef(false);
  // When the last pull that answered was asked: a delete pulled next was
  // queued after it. Until one answers, the page's start stands in.
  const depuis = useRef(new Date().toISOString());
  // Generation of the data behind the last snapshot the server received.
  const poussee = useRef<number | null>(null);

  // Read afresh after each await: the switch may stop sharing meanwhile.
  const actif = () => statutCourant.current.actif;

  const setStatut = (s: StatutServeur) => {
    statutCourant.current = s;
    setStatutEtat(s);
  };

  const reserves = () => ({ invitations: [], profil: opts.current.profil });

  const pousserMaintenant = async () => {
    const ctx = opts.current.ctx;
    if (ctx === null || !statutCourant.current.actif || !hostDisponible()) return;
    const generation = generationSnapshot();
    if (poussee.current === generation) return;
    const morceaux = await construireSnapshotEnMorceaux(ctx, reserves());
    let r: { ok: boolean };
    try {
      r = await pousserSnapshot(morceaux);
    } catch (e) {
      // Pushes go on failing silently otherwise, while the phones keep older data.
      setErreurPoussee(messagePousseeRefusee(texteErreur(e)));
      throw e;
    }
    if (!r.ok) {
      setErreurPoussee(messagePousseeRefusee('réponse inattendue'));
      return;
    }
    setErreurPoussee(null);
    poussee.current = generation;
  };

  // One push at a time, in the order asked: two at once could hand the
  // server an older snapshot last (one read before a revocation, sent after
  // the revocation's own push), undoing the change until the next cycle.
  const filePoussees = useRef<Promise<void>>(Promise.resolve());
  const pousser = () => {
    const suivante = filePoussees.current.catch(() => undefined).then(pousserMaintenant);
    filePoussees.current = suivante;
    return suivante;
  };

  const signaler = (bilan: BilanApplication) => {
    if (bilan.appliquees > 0) {
      opts.current.onDonnees();
      window.dispatchEvent(new Event(EVENEMENT_DONNEES_LAN));
    }
    if (bilan.conflits.length > 0) opts.current.onConflits?.(bilan.conflits);
    if (bilan.comptes) opts.current.onComptes?.();
    if (bilan.comptes || bilan.invitations) setVersionEquipe((v) => v + 1);
  };

  const tirer = async () => {
    const ctx = opts.current.ctx;
    if (ctx === null || enCours.current || !statutCourant.current.actif || !hostDisponible()) return;
    enCours.current = true;
    try {
      // What an earlier cycle left goes first, in its order.
      signaler(await appliquerLot(ctx));
      const appel = texteInstant(ctx.maintenant());
      const tire = await tirerMutations();
      const borne = depuis.current;
      depuis.current = appel;
      if (!tirageVide(tire)) {
        await garderTirage(ctx, tire, borne);
        signaler(await appliquerLot(ctx));
      }
      // A new status re-renders the whole frame: only when the server's answer moved.
      if (actif() && statutChange(statutCourant.current, tire)) {
        setStatut({
          ...statutCourant.current,
          sessions: tire.sessions ?? statutCourant.current.sessions,
          revision: tire.revision ?? statutCourant.current.revision,
        });
      }
      await pousser();
    } catch {
      // The next tick tries again; what was pulled is kept until applied.
    } finally {
      enCours.current = false;
    }
  };

  const pousserOuArreter = async (morceaux: readonly string[]) => {
    let r: { ok: boolean };
    try {
      r = await pousserSnapshot(morceaux);
    } catch (e) {
      await arreterPartage().catch(() => undefined);
      throw e;
    }
    if (!r.ok) {
      await arreterPartage().catch(() => undefined);
      throw new Error("le serveur n'a pas pris les données de cet appareil.");
    }
  };

  // Start-up: the host's server is stopped after every start, but the page
  // may have been reloaded while it ran.
  useEffect(() => {
    if (options.modeCollaborateur || !hostDisponible()) return;
    let actif = true;
    void lireEtatPartage().then((s) => {
      if (actif) setStatut(s);
    });
    return () => {
      actif = false;
    };
  }, []);

  const armer = statut.actif && !options.modeCollaborateur && options.ctx !== null && hostDisponible();
  useEffect(() => {
    if (!armer) return undefined;
    const minuterie = window.setInterval(() => void tirer(), PERIODE_TIRAGE_MS);
    return () => {
      window.clearInterval(minuterie);
    };
  }, [armer, relance]);
  useEffect(() => {
    if (!armer) return undefined;
    let minuterie: ReturnType<typeof setTimeout> | undefined;
    const arreter = suivreGeneration(() => {
      clearTimeout(minuterie);
      // A failed push is tried again by the next cycle.
      minuterie = setTimeout(() => void pousser().catch(() => undefined), DELAI_POUSSEE_MS);
    });
    return () => {
      arreter();
      clearTimeout(minuterie);
    };
  }, [armer]);

  return {
    statut,
    erreurPoussee,
    versionEquipe,
    pousser,
    tirer,
    relancer: () => {
      setRelance((n) => n + 1);
      void tirer();
    },
    basculer: async (utilisateur) => {
      const ctx = opts.current.ctx;
      if (!hostDisponible()) return { texte: MESSAGE_SANS_HOTE, erreur: false };
      if (ctx === null) return { texte: 'Impossible de basculer le serveur Wi-Fi local : base locale indisponible', erreur: true };
      const qui = utilisateur === '' ? 'proprietaire' : utilisateur;
      try {
        if (statutCourant.current.actif) {
          await arreterPartage();
          setStatut(statutParDefaut());
          setErreurPoussee(null);
          poussee.current = null;
          await ajouterEntreeJournal(ctx, qui, 'ARRET_WIFI_LOCAL', 'serveur_lan', 'arrete');
          return { texte: MESSAGE_ARRET, erreur: false };
        }
        const generation = generationSnapshot();
        const avant = await lireEtatPartage();
        const morceaux = await construireSnapshotEnMorceaux(ctx, reserves());
        const s = await demarrerPartage(morceaux);
        // The start skips a snapshot it cannot read and answers as usual; a
        // snapshot taken always moves the revision. When it did not move, a
        // push says whether the server takes it — else no "Actif" over a
        // server without the farm's accounts and records.
        if (s.revision <= avant.revision) await pousserOuArreter(morceaux);
        poussee.current = generation;
        setErreurPoussee(null);
        setStatut(s);
        await ajouterEntreeJournal(ctx, qui, 'DEMARRAGE_WIFI_LOCAL', s.url_base, 'actif');
        return {
          texte: `Partage Wi-Fi local actif sur ${s.url_base}. Vos collaborateurs peuvent scanner le QR Code ou ouvrir le lien d'invitation.`,
          erreur: false,
        };
      } catch (e) {
        return { texte: `Impossible de basculer le serveur Wi-Fi local : ${texteErreur(e)}`, erreur: true };
      }
    },
    revoquer: async (session, utilisateur) => {
      const libelle = libelleAppareil(session);
      await revoquerAppareil(session.token);
      const ctx = opts.current.ctx;
      if (ctx !== null) {
        await ajouterEntreeJournal(ctx, utilisateur === '' ? 'proprietaire' : utilisateur, 'REVOCATION_APPAREIL_WIFI', libelle, session.token.slice(0, 10));
      }
      setStatut({ ...statutCourant.current, sessions: statutCourant.current.sessions.filter((s) => s.token !== session.token) });
      return `Appareil « ${libelle} » déconnecté et révoqué immédiatement.`;
    },
  };
}
