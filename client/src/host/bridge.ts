/**
 * Client side of the command bridge.
 *
 * The host injects a frozen `window.kestor` whose `invoke(cmd, args)` returns a
 * promise that rejects with an Error carrying the host's French error text.
 * The LAN server serves the same client to ordinary browsers, where no such
 * object exists; callers then take their browser fallback.
 */

/** The commands of the host's table: arguments and awaited result. */
export interface HostCommands {
  enregistrer_fichier_local: {
    args: { dossierApp: string; nomFichier: string; contenuBase64: string; ouvrirApres: boolean };
    result: string;
  };
  /** The same save in parts: an opaque transfer id, then the parts in order, then the path. */
  debuter_fichier_local: { args: { dossierApp: string; nomFichier: string }; result: string };
  ajouter_fichier_local: { args: { id: string; contenuBase64: string }; result: null };
  terminer_fichier_local: { args: { id: string; ouvrirApres: boolean }; result: string };
  abandonner_fichier_local: { args: { id: string }; result: null };
  ouvrir_url_externe: { args: { url: string }; result: null };
  demarrer_serveur_wifi: { args: { port: number; snapshotJson: string }; result: string };
  arreter_serveur_wifi: { args: Record<string, never>; result: unknown };
  etat_serveur_wifi: { args: Record<string, never>; result: string };
  maj_snapshot_wifi: { args: { snapshotJson: string }; result: string };
  /** A snapshot too large for one call, deposited in parts: an opaque id, then the parts in order. */
  debuter_depot_wifi: { args: Record<string, never>; result: string };
  ajouter_depot_wifi: { args: { id: string; texte: string }; result: null };
  abandonner_depot_wifi: { args: { id: string }; result: null };
  /** The start and the push above, with the deposited text as the snapshot (the deposit is consumed). */
  demarrer_serveur_wifi_depot: { args: { port: number; depot: string }; result: string };
  maj_snapshot_wifi_depot: { args: { depot: string }; result: string };
  tirer_mutations_wifi: { args: Record<string, never>; result: string };
  revoquer_session_wifi: { args: { token: string }; result: unknown };
}

export type HostCommand = keyof HostCommands;

/** Shape of the object that the host injects into the page. */
export interface KestorHost {
  invoke(cmd: string, args: object): Promise<unknown>;
}

declare global {
  interface Window {
    kestor?: KestorHost;
  }
}

/** The injected bridge, looked up afresh on every call (never cached). */
function hoteInjecte(): KestorHost | undefined {
  if (typeof window === 'undefined') return undefined;
  const hote = window.kestor;
  return hote !== undefined && typeof hote.invoke === 'function' ? hote : undefined;
}

/** True when the page runs inside the desktop host's window. */
export function hostDisponible(): boolean {
  return hoteInjecte() !== undefined;
}

/**
 * Calls a host command. Rejects with the host's error when the command fails,
 * and with a French error when there is no host (callers check
 * `hostDisponible()` first and take their browser path instead).
 */
export async function invoke<K extends HostCommand>(
  cmd: K,
  args: HostCommands[K]['args'],
): Promise<HostCommands[K]['result']> {
  const hote = hoteInjecte();
  if (hote === undefined) {
    throw new Error(`Hôte KESTOR indisponible pour la commande ${cmd}`);
  }
  // The host answers with the JSON value of the command's result; its type
  // is the command table's contract, not something checked here.
  return await hote.invoke(cmd, args);
}

/** The text of a rejection, ready to be inserted into a French message. */
export function texteErreur(e: unknown): string {
  if (e instanceof Error) return e.message;
  if (typeof e === 'string') return e;
  if (e !== null && typeof e === 'object' && 'message' in e && typeof e.message === 'string') {
    return e.message;
  }
  return String(e);
}
