/** Test helpers: an in-memory Storage (optionally refusing writes) and a scripted server. */
import type { ClientWifi, Json, Mutation, ReponseEnvoi } from './client';

export function stockageMemoire(refuser = false): Storage {
  const m = new Map<string, string>();
  return {
    get length() {
      return m.size;
    },
    clear: () => {
      m.clear();
    },
    getItem: (k) => m.get(k) ?? null,
    key: (i) => [...m.keys()][i] ?? null,
    removeItem: (k) => {
      m.delete(k);
    },
    setItem: (k, v) => {
      if (refuser) throw new DOMException('quota', 'QuotaExceededError');
      m.set(k, v);
    },
  };
}

export interface ServeurFictif extends ClientWifi {
  envois: { mutation: Mutation; force: boolean }[];
  appels: string[];
}

/** A server whose answers the test sets; `repondre` decides each send. */
export function serveurFictif(options: {
  snapshot?: () => Json;
  info?: () => Json;
  repondre?: (m: Mutation, force: boolean) => ReponseEnvoi;
}): ServeurFictif {
  const s: ServeurFictif = {
    envois: [],
    appels: [],
    info: () => {
      s.appels.push('info');
      return Promise.resolve(options.info?.() ?? { mode_principal: true, revision: 1 });
    },
    rejoindre: () => Promise.resolve({}),
    sel: () => Promise.resolve({}),
    connexion: () => Promise.resolve({}),
    snapshot: () => {
      s.appels.push('snapshot');
      return Promise.resolve(options.snapshot?.() ?? { ok: true, revision: 1, tables: {} });
    },
    envoyer: (_jeton, mutation, force) => {
      s.envois.push({ mutation, force });
      return Promise.resolve(options.repondre?.(mutation, force) ?? { ok: true, revision: 2 });
    },
    maintenir: () => {
      s.appels.push('maintenir');
      return Promise.resolve({ ok: false, erreur: 'Paramètres de mutation incomplets (table/op_uuid).' });
    },
    deconnexion: () => {
      s.appels.push('deconnexion');
      return Promise.resolve();
    },
  };
  return s;
}
