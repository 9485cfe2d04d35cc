/** Backup files read the way another implementation would: Node's own crypto over the file format. */
import { createDecipheriv, pbkdf2Sync } from 'node:crypto';

export function dechiffrer(fichier: Buffer, phrase: string): Record<string, unknown> {
  const e = JSON.parse(fichier.toString()) as { iterations: number; sel: number[]; iv: number[]; donnees: number[] };
  const cle = pbkdf2Sync(phrase.normalize('NFC'), Buffer.from(e.sel), e.iterations, 32, 'sha256');
  const donnees = Buffer.from(e.donnees);
  const d = createDecipheriv('aes-256-gcm', cle, Buffer.from(e.iv));
  d.setAuthTag(donnees.subarray(-16));
  return JSON.parse(Buffer.concat([d.update(donnees.subarray(0, -16)), d.final()]).toString('utf8')) as Record<string, unknown>;
}
