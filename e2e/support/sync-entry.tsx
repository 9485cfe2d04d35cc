// Synchronisation packages between devices, on the browser's real IndexedDB:
// the real export, import and conflict dialog, mounted like the frame mounts
// them, for the devices of a test (the team screen's buttons come later).
import { render } from 'preact';
import { exporterPaquet } from '../../client/src/backup/paquet';
import { useConflitsSync, ZoneConflitsSync, type ConflitsSync } from '../../client/src/backup/useConflitsSync';
import type { EnregistrementModule } from '../../client/src/records/catalogue';
import { creerContexte, type Contexte } from '../../client/src/records/contexte';
import { ouvrirBase } from '../../client/src/records/db';
import { lireTable, lireTombstones, sauverEnregistrement, supprimerEnregistrements, type Tombstone } from '../../client/src/records/store';

let contexte: Promise<Contexte> | undefined;
function ctx(): Promise<Contexte> {
  contexte ??= ouvrirBase().then((db) => creerContexte(db));
  return contexte;
}

export async function sauver(table: string, donnees: Record<string, string | number | boolean>): Promise<EnregistrementModule> {
  return sauverEnregistrement(await ctx(), table, donnees, 'proprietaire');
}

export async function supprimer(table: string, ids: string[], utilisateur = 'proprietaire'): Promise<number> {
  return supprimerEnregistrements(await ctx(), table, ids, utilisateur);
}

export async function tombstones(): Promise<Tombstone[]> {
  return lireTombstones(await ctx());
}

export async function lire(table: string): Promise<readonly EnregistrementModule[]> {
  return lireTable(await ctx(), table);
}

export async function journal(): Promise<string[]> {
  const entrees = await (await ctx()).db.journal.orderBy('horodatage').toArray();
  return entrees.map((e) => `${e.action} ${e.cible} ${e.details}`);
}

/** Saves this device's package through the host's file save; returns the outcome's message. */
export async function exporter(): Promise<string> {
  return (await exporterPaquet(await ctx())).message;
}

let zone: ConflitsSync | undefined;

/** Merges a package through the frame's conflict list (its dialog mounted here); returns the outcome's message. */
export async function importer(texte: string): Promise<string> {
  if (zone === undefined) throw new Error('monter() first');
  return (await zone.importer(texte)).message;
}

function Zone({ c }: { c: Contexte }) {
  zone = useConflitsSync({ ctx: c, utilisateur: 'proprietaire', onDonneesModifiees: () => undefined });
  return <ZoneConflitsSync etat={zone} />;
}

/** Mounts the conflict zone in place of the page's content, under the page's own stylesheet. */
export async function monter(): Promise<void> {
  const c = await ctx();
  const hote = document.createElement('div');
  hote.id = 'essai-sync';
  document.body.replaceChildren(hote);
  render(<Zone c={c} />, hote);
}
