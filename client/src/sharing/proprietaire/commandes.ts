/**
 * The owner's wrappers around the six LAN sharing commands of the host. Each
 * parses the host's JSON text; without the host (a plain browser) each gives
 * the fixed answer a stopped server would give, so callers need no branch.
 */
import { hostDisponible, invoke } from '../../host/bridge';

/** Port tried first by the host; it moves up when that one is taken. */
export const PORT_PARTAGE = 47820;

/** A collaborator's sign-in as the server lists it (tokens included). */
export interface SessionWifi {
  token: string;
  compte_id: string;
  identifiant: string;
  nom_complet: string;
  role: string;
  device_label: string;
  cree_le_ms: number;
  derniere_activite_ms: number;
  expire_le_ms: number;
  revoquee: boolean;
}

export interface StatutServeur {
  actif: boolean;
  ip: string;
  port: number;
  url_base: string;
  sessions: SessionWifi[];
  revision: number;
}

export interface MutationTiree {
  op_uuid?: unknown;
  type?: unknown;
  table?: unknown;
  record?: unknown;
  id?: unknown;
  utilisateur?: unknown;
}

export interface ResultatTirage {
  mutations: MutationTiree[];
  comptes_maj?: unknown[] | null;
  invitations_maj?: unknown[] | null;
  sessions?: SessionWifi[];
  revision?: number;
}

export function statutParDefaut(): StatutServeur {
  return { actif: false, ip: '127.0.0.1', port: PORT_PARTAGE, url_base: '', sessions: [], revision: 0 };
}

function origineDeLaPage(): string {
  return typeof window === 'undefined' ? '' : window.location.origin;
}

function objet(valeur: unknown): Record<string, unknown> | null {
  return typeof valeur === 'object' && valeur !== null && !Array.isArray(valeur) ? (valeur as Record<string, unknown>) : null;
}

/** The host answers JSON text; an already parsed value is taken as it is. */
function lireJson(resultat: unknown): unknown {
  return typeof resultat === 'string' ? (JSON.parse(resultat) as unknown) : resultat;
}

function sessions(valeur: unknown): SessionWifi[] {
  return Array.isArray(valeur) ? valeur.filter((s): s is SessionWifi => objet(s) !== null) : [];
}

/** A status object laid over the default, so a partial answer never leaves a field undefined. */
export function lireStatut(resultat: unknown): StatutServeur {
  const brut = objet(lireJson(resultat));
  const d = statutParDefaut();
  if (brut === null) return d;
  return {
    actif: brut.actif === true,
    ip: typeof brut.ip === 'string' ? brut.ip : d.ip,
    port: typeof brut.port === 'number' ? brut.port : d.port,
    url_base: typeof brut.url_base === 'string' ? brut.url_base : '',
    sessions: sessions(brut.sessions),
    revision: typeof brut.revision === 'number' ? brut.revision : 0,
  };
}

/**
 * UTF-16 code units of snapshot text per bridge call: at most 3 MiB once in
 * UTF-8, under the 4 MiB the host takes in one part (and a call through the
 * test harness may carry). A larger snapshot in one call would hold the page
 * while the bridge serialises it.
 */
export const CARACTERES_PAR_PARTIE = 1024 * 1024;

/** Lets the page paint and handle input before the next part. */
function ceder(): Promise<void> {
  return new Promise((fin) => {
    setTimeout(fin, 0);
  });
}

function moitieHaute(code: number): boolean {
  return code >= 0xd800 && code <= 0xdbff;
}

/**
 * A snapshot text, whole or as consecutive pieces whose concatenation is the
 * text: the pieces go into parts as they are, so a large snapshot is never
 * copied into one string first.
 */
export type TexteSnapshot = string | readonly string[];

function longueur(texte: TexteSnapshot): number {
  if (typeof texte === 'string') return texte.length;
  let n = 0;
  for (const m of texte) n += m.length;
  return n;
}

function entier(texte: TexteSnapshot): string {
  return typeof texte === 'string' ? texte : texte.join('');
}

/**
 * The text in parts of at most `max` code units: whole pieces gathered,
 * a piece longer than a part cut — never between the two halves of a
 * character outside the BMP, as a lone half is not text the host can read.
 */
function* parties(texte: TexteSnapshot, max: number): Generator<string> {
  let groupe: string[] = [];
  let taille = 0;
  for (const morceau of typeof texte === 'string' ? [texte] : texte) {
    if (taille > 0 && taille + morceau.length > max) {
      yield groupe.join('');
      groupe = [];
      taille = 0;
    }
    let debut = 0;
    while (morceau.length - debut > max) {
      let fin = debut + max;
      if (moitieHaute(morceau.charCodeAt(fin - 1))) fin = fin - 1 > debut ? fin - 1 : fin + 1;
      yield morceau.slice(debut, fin);
      debut = fin;
    }
    const reste = debut === 0 ? morceau : morceau.slice(debut);
    groupe.push(reste);
    taille += reste.length;
  }
  if (taille > 0) yield groupe.join('');
}

/**
 * Hands `texte` to the host in parts, then runs `utiliser` with the deposit's
 * id (the host consumes the deposit). On any failure the deposit is abandoned
 * and the failure rethrown as it came.
 */
async function parDepot<T>(texte: TexteSnapshot, caracteresParPartie: number, utiliser: (depot: string) => Promise<T>): Promise<T> {
  const depot = await invoke('debuter_depot_wifi', {});
  try {
    for (const partie of parties(texte, caracteresParPartie)) {
      await invoke('ajouter_depot_wifi', { id: depot, texte: partie });
      await ceder();
    }
    return await utiliser(depot);
  } catch (e) {
    // Best effort: the host also ends a deposit whose part failed or that was used.
    await invoke('abandonner_depot_wifi', { id: depot }).catch(() => undefined);
    throw e;
  }
}

/** Starts the server with the snapshot; rejects with the host's error text. */
export async function demarrerPartage(
  snapshotJson: TexteSnapshot,
  port = PORT_PARTAGE,
  caracteresParPartie = CARACTERES_PAR_PARTIE,
): Promise<StatutServeur> {
  if (!hostDisponible()) return { ...statutParDefaut(), url_base: origineDeLaPage() };
  if (longueur(snapshotJson) <= caracteresParPartie) {
    return lireStatut(await invoke('demarrer_serveur_wifi', { port, snapshotJson: entier(snapshotJson) }));
  }
  return lireStatut(await parDepot(snapshotJson, caracteresParPartie, (depot) => invoke('demarrer_serveur_wifi_depot', { port, depot })));
}

export async function arreterPartage(): Promise<{ ok: true }> {
  if (hostDisponible()) await invoke('arreter_serveur_wifi', {});
  return { ok: true };
}

/** Any failure reads as a stopped server. */
export async function lireEtatPartage(): Promise<StatutServeur> {
  if (!hostDisponible()) return statutParDefaut();
  try {
    return lireStatut(await invoke('etat_serveur_wifi', {}));
  } catch {
    return statutParDefaut();
  }
}

/** Hands the snapshot to the running server; rejects with the host's error text. */
export async function pousserSnapshot(
  snapshotJson: TexteSnapshot,
  caracteresParPartie = CARACTERES_PAR_PARTIE,
): Promise<{ ok: boolean; revision: number }> {
  if (!hostDisponible()) return { ok: false, revision: 0 };
  const reponse =
    longueur(snapshotJson) <= caracteresParPartie
      ? await invoke('maj_snapshot_wifi', { snapshotJson: entier(snapshotJson) })
      : await parDepot(snapshotJson, caracteresParPartie, (depot) => invoke('maj_snapshot_wifi_depot', { depot }));
  const brut = objet(lireJson(reponse));
  return { ok: brut?.ok === true, revision: typeof brut?.revision === 'number' ? brut.revision : 0 };
}

export async function tirerMutations(): Promise<ResultatTirage> {
  if (!hostDisponible()) return { mutations: [], sessions: [], revision: 0 };
  const brut = objet(lireJson(await invoke('tirer_mutations_wifi', {}))) ?? {};
  const resultat: ResultatTirage = {
    mutations: Array.isArray(brut.mutations) ? (brut.mutations as MutationTiree[]) : [],
    comptes_maj: Array.isArray(brut.comptes_maj) ? (brut.comptes_maj as unknown[]) : null,
    invitations_maj: Array.isArray(brut.invitations_maj) ? (brut.invitations_maj as unknown[]) : null,
  };
  if (Array.isArray(brut.sessions)) resultat.sessions = sessions(brut.sessions);
  if (typeof brut.revision === 'number') resultat.revision = brut.revision;
  return resultat;
}

export async function revoquerAppareil(token: string): Promise<{ ok: true }> {
  if (hostDisponible()) await invoke('revoquer_session_wifi', { token });
  return { ok: true };
}
