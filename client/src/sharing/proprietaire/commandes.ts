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

/** Starts the server with the snapshot; rejects with the host's error text. */
export async function demarrerPartage(snapshotJson: string, port = PORT_PARTAGE): Promise<StatutServeur> {
  if (!hostDisponible()) return { ...statutParDefaut(), url_base: origineDeLaPage() };
  return lireStatut(await invoke('demarrer_serveur_wifi', { port, snapshotJson }));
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

export async function pousserSnapshot(snapshotJson: string): Promise<{ ok: boolean; revision: number }> {
  if (!hostDisponible()) return { ok: false, revision: 0 };
  const brut = objet(lireJson(await invoke('maj_snapshot_wifi', { snapshotJson })));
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
