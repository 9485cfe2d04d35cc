/**
 * The calls a collaborator's browser makes to the owner's LAN server, each
 * turned into a plain answer object: HTTP refusals and network failures are
 * values here, never exceptions.
 */

export type Requete = (chemin: string, init?: RequestInit) => Promise<Response>;

export type Json = Record<string, unknown>;

/** A mutation as it travels (and as a draft is kept). */
export interface Mutation {
  op_uuid: string;
  type: 'upsert' | 'delete';
  table: string;
  record?: Json;
  id?: string;
  base_version?: number;
  cree_le: string;
}

export interface ReponseEnvoi {
  ok: boolean;
  revoque?: boolean;
  horsLigne?: boolean;
  conflit?: boolean;
  current?: Json;
  record?: Json;
  idempotent?: boolean;
  revision?: number;
  erreur?: string;
}

export const ERREUR_RESEAU_SNAPSHOT = 'Réseau Wi-Fi temporairement inaccessible.';
export const ERREUR_HORS_LIGNE = 'Hors ligne : opération mise en attente de synchronisation.';

function estObjet(v: unknown): v is Json {
  return typeof v === 'object' && v !== null && !Array.isArray(v);
}

async function corpsJson(reponse: Response): Promise<Json> {
  const corps: unknown = await reponse.json();
  return estObjet(corps) ? corps : {};
}

function erreurDe(corps: Json, defaut: string): string {
  return typeof corps.erreur === 'string' && corps.erreur !== '' ? corps.erreur : defaut;
}

async function corpsOuVide(reponse: Response): Promise<Json> {
  try {
    return await corpsJson(reponse);
  } catch {
    return {};
  }
}

const JSON_SANS_CACHE: RequestInit = { headers: { Accept: 'application/json' }, cache: 'no-store' };

function poster(corps: unknown, jeton?: string): RequestInit {
  const headers: Record<string, string> = { 'Content-Type': 'application/json', Accept: 'application/json' };
  if (jeton !== undefined) headers.Authorization = `Bearer ${jeton}`;
  return { method: 'POST', headers, body: JSON.stringify(corps), cache: 'no-store' };
}

export interface ClientWifi {
  info(): Promise<Json>;
  rejoindre(code: string, appareil: string): Promise<Json>;
  sel(identifiant: string): Promise<Json>;
  connexion(corps: Json): Promise<Json>;
  snapshot(jeton: string): Promise<Json>;
  envoyer(jeton: string, mutation: Mutation, force: boolean): Promise<ReponseEnvoi>;
  /** An authenticated call that changes nothing: keeps the session from idling out. */
  maintenir(jeton: string): Promise<ReponseEnvoi>;
  deconnexion(jeton: string): Promise<void>;
}

/** The answer's JSON, whatever its status; rejects on a network failure or unreadable body. */
async function json(requete: Requete, chemin: string, init: RequestInit): Promise<Json> {
  return corpsJson(await requete(chemin, init));
}

async function envoyerVers(requete: Requete, jeton: string, corps: unknown): Promise<ReponseEnvoi> {
  let reponse: Response;
  let lu: Json;
  try {
    reponse = await requete('/api/wifi/mutate', poster(corps, jeton));
    lu = await corpsJson(reponse);
  } catch {
    return { ok: false, horsLigne: true, erreur: ERREUR_HORS_LIGNE };
  }
  if (reponse.status === 401) return { ok: false, revoque: true, erreur: erreurDe(lu, 'Session révoquée ou expirée.') };
  if (reponse.status === 403) return { ok: false, erreur: erreurDe(lu, 'Action refusée pour votre rôle.') };
  if (reponse.status === 409) {
    const r: ReponseEnvoi = { ok: false, conflit: true, erreur: erreurDe(lu, 'Conflit de version.') };
    if (estObjet(lu.current)) r.current = lu.current;
    if (typeof lu.revision === 'number') r.revision = lu.revision;
    return r;
  }
  const r: ReponseEnvoi = { ok: lu.ok === true };
  if (estObjet(lu.record)) r.record = lu.record;
  if (lu.idempotent === true) r.idempotent = true;
  if (typeof lu.revision === 'number') r.revision = lu.revision;
  if (typeof lu.erreur === 'string') r.erreur = lu.erreur;
  return r;
}

export function creerClientWifi(requete: Requete = (chemin, init) => fetch(chemin, init)): ClientWifi {
  return {
    info: () => json(requete, '/api/wifi/info', JSON_SANS_CACHE),
    rejoindre: (code, appareil) => json(requete, '/api/wifi/rejoindre', poster({ code: code.trim(), device_label: appareil })),
    sel: (identifiant) =>
      json(requete, `/api/wifi/salt?identifiant=${encodeURIComponent(identifiant.trim().toLowerCase())}`, JSON_SANS_CACHE),
    connexion: (corps) => json(requete, '/api/wifi/login', poster(corps)),
    async snapshot(jeton) {
      let reponse: Response;
      try {
        reponse = await requete('/api/wifi/snapshot', {
          headers: { Accept: 'application/json', Authorization: `Bearer ${jeton}` },
          cache: 'no-store',
        });
      } catch {
        return { ok: false, erreur: ERREUR_RESEAU_SNAPSHOT };
      }
      if (reponse.status === 401 || reponse.status === 403) {
        const lu = await corpsOuVide(reponse);
        return { ok: false, revoque: true, erreur: erreurDe(lu, 'Session expirée ou révoquée par le Propriétaire.') };
      }
      try {
        return await corpsJson(reponse);
      } catch {
        return { ok: false, erreur: ERREUR_RESEAU_SNAPSHOT };
      }
    },
    envoyer: (jeton, mutation, force) => envoyerVers(requete, jeton, { ...mutation, force }),
    // An empty mutation passes the session check (which renews the session)
    // and is then refused before anything is stored.
    maintenir: (jeton) => envoyerVers(requete, jeton, {}),
    async deconnexion(jeton) {
      try {
        await requete('/api/wifi/logout', poster({}, jeton));
      } catch {
        // Signing out never waits on the network.
      }
    },
  };
}
