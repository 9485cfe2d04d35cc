/** Test helpers of backups and packages: a dump of the whole database and files from an independent implementation. */
import { createCipheriv, createDecipheriv, pbkdf2Sync, randomBytes } from 'node:crypto';
import type { Contexte } from '../records/contexte';
import { installerHote, type FauxInvoke } from '../host/testHote';

/** Every store's rows, in key order: equal dumps mean nothing changed. */
export async function vidage(ctx: Contexte): Promise<Record<string, unknown[]>> {
  const resultat: Record<string, unknown[]> = {};
  for (const table of ctx.db.tables) resultat[table.name] = await table.toArray();
  return resultat;
}

/**
 * A desktop host whose file saves (in one call or in parts) keep the decoded
 * bytes of each file. `parties` counts the parts received.
 */
export function hoteQuiGarde(): { fichiers: { nom: string; octets: Buffer }[]; parties: () => number; invoke: FauxInvoke } {
  const fichiers: { nom: string; octets: Buffer }[] = [];
  const enCours = new Map<string, { nom: string; parties: Buffer[] }>();
  let parties = 0;
  const chemin = (nom: string) => `/home/test/Documents/KESTOR Plumora/${nom}`;
  const invoke = installerHote((cmd, args) => {
    const a = args as { nomFichier: string; contenuBase64: string; id: string };
    switch (cmd) {
      case 'enregistrer_fichier_local':
        fichiers.push({ nom: a.nomFichier, octets: Buffer.from(a.contenuBase64, 'base64') });
        return Promise.resolve(chemin(a.nomFichier));
      case 'debuter_fichier_local': {
        const id = `t${enCours.size + fichiers.length}`;
        enCours.set(id, { nom: a.nomFichier, parties: [] });
        return Promise.resolve(id);
      }
      case 'ajouter_fichier_local':
        parties += 1;
        enCours.get(a.id)?.parties.push(Buffer.from(a.contenuBase64, 'base64'));
        return Promise.resolve(null);
      case 'terminer_fichier_local': {
        const t = enCours.get(a.id);
        if (t === undefined) return Promise.reject(new Error('Transfert de fichier inconnu ou expiré.'));
        enCours.delete(a.id);
        fichiers.push({ nom: t.nom, octets: Buffer.concat(t.parties) });
        return Promise.resolve(chemin(t.nom));
      }
      default:
        return Promise.reject(new Error(`commande inattendue ${cmd}`));
    }
  });
  return { fichiers, parties: () => parties, invoke };
}

export interface EnveloppeJson {
  version?: number;
  algorithme?: string;
  kdf?: string;
  iterations?: unknown;
  sel: number[];
  iv: number[];
  donnees: number[];
}

/** Encrypts a payload as the file format says, with Node's own crypto. */
export function enveloppeNode(
  payload: unknown,
  phrase: string | Buffer,
  iterations = 600_000,
): EnveloppeJson {
  const sel = randomBytes(16);
  const iv = randomBytes(12);
  const cle = pbkdf2Sync(phrase, sel, iterations, 32, 'sha256');
  const chiffreur = createCipheriv('aes-256-gcm', cle, iv);
  const chiffre = Buffer.concat([chiffreur.update(JSON.stringify(payload), 'utf8'), chiffreur.final(), chiffreur.getAuthTag()]);
  return {
    version: 1,
    algorithme: 'AES-256-GCM',
    kdf: 'PBKDF2-SHA-256',
    iterations,
    sel: [...sel],
    iv: [...iv],
    donnees: [...chiffre],
  };
}

/** Decrypts a backup file with Node's own crypto and parses the payload. */
export function dechiffrerNode(fichier: Buffer | string, phrase: string): unknown {
  const e = JSON.parse(fichier.toString()) as EnveloppeJson;
  const iterations = typeof e.iterations === 'number' && e.iterations !== 0 ? e.iterations : 600_000;
  const cle = pbkdf2Sync(phrase, Buffer.from(e.sel), iterations, 32, 'sha256');
  const donnees = Buffer.from(e.donnees);
  const dechiffreur = createDecipheriv('aes-256-gcm', cle, Buffer.from(e.iv));
  dechiffreur.setAuthTag(donnees.subarray(donnees.length - 16));
  const clair = Buffer.concat([dechiffreur.update(donnees.subarray(0, donnees.length - 16)), dechiffreur.final()]);
  return JSON.parse(clair.toString('utf8'));
}

export function octetsDe(texte: string): Uint8Array<ArrayBuffer> {
  return new TextEncoder().encode(texte);
}
