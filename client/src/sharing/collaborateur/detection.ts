/**
 * Whether this page is a collaborator's browser on the owner's LAN server.
 * Part of the start-up bundle: everything else of the collaborator side
 * loads only once this says yes.
 */

/** What `/api/wifi/info` tells about the owner's device. */
export interface InfoHote {
  app_nom: string;
  app_version: string;
  structure_nom: string;
  revision: number;
}

export type ModeDetecte =
  | { collaborateur: false }
  | { collaborateur: true; info: InfoHote | null; code: string };

export interface EnvironnementDetection {
  /** The page's own path and query. */
  chemin: string;
  requete: string;
  /** The page carries `<meta name="kestor-wifi-host">`. */
  marqueur: boolean;
  /** The desktop host's command bridge is present. */
  pont: boolean;
  /** GET of the host information; rejects on a network failure. */
  lireInfo: () => Promise<Response>;
}

export const CHEMIN_REJOINDRE = '/rejoindre-equipe';

function texte(v: unknown, defaut = ''): string {
  return typeof v === 'string' ? v : defaut;
}

function lireInfoHote(corps: Record<string, unknown>): InfoHote {
  const revision = corps.revision;
  return {
    app_nom: texte(corps.app_nom),
    app_version: texte(corps.app_version),
    structure_nom: texte(corps.structure_nom),
    revision: typeof revision === 'number' && Number.isFinite(revision) ? revision : 0,
  };
}

export async function detecterModeCollaborateur(env: EnvironnementDetection): Promise<ModeDetecte> {
  const code = (new URLSearchParams(env.requete).get('invite') ?? '').trim();
  const cheminRejoindre = env.chemin.includes(CHEMIN_REJOINDRE);
  const indice = cheminRejoindre || code !== '';
  // The owner's own window serves the same page; only a join link moves it.
  if (env.pont && !indice) return { collaborateur: false };
  if (!env.marqueur && !indice) return { collaborateur: false };

  const parIndice: ModeDetecte = indice ? { collaborateur: true, info: null, code } : { collaborateur: false };
  let reponse: Response;
  try {
    reponse = await env.lireInfo();
  } catch {
    return parIndice;
  }
  if (!reponse.ok) return parIndice;
  if (!(reponse.headers.get('content-type') ?? '').includes('application/json')) return { collaborateur: false };
  try {
    const corps: unknown = await reponse.json();
    if (typeof corps === 'object' && corps !== null && (corps as Record<string, unknown>).mode_principal === true) {
      return { collaborateur: true, info: lireInfoHote(corps as Record<string, unknown>), code };
    }
  } catch {
    // An unreadable body counts like any other unexpected answer.
  }
  return parIndice;
}

/** The real page: its address, its marker, its bridge and its server. */
export function detecterDansLaPage(): Promise<ModeDetecte> {
  const hote = (window as { kestor?: { invoke?: unknown } }).kestor;
  return detecterModeCollaborateur({
    chemin: window.location.pathname,
    requete: window.location.search,
    marqueur: document.querySelector('meta[name="kestor-wifi-host"]') !== null,
    pont: typeof hote?.invoke === 'function',
    lireInfo: () => fetch('/api/wifi/info', { headers: { Accept: 'application/json' }, cache: 'no-store' }),
  });
}
