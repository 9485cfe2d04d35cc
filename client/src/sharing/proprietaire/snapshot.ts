/** The sharing snapshot: what the LAN server may show and check, read from the local database. */
import { IDENTITE, MODULES } from '../../records/catalogue';
import type { Contexte } from '../../records/contexte';
import { estFormation } from '../../records/idsFormation';
import { lireTable } from '../../records/lecture';
import { profilAvecDefauts, type ProfilOrganisation } from '../../records/profil';
import { CLE_STRUCTURE, lireTombstones } from '../../records/store';
import { avecExpireMs, CLE_INVITATIONS, listeInvitations, type Invitation } from '../equipe/invitations';

export interface ReservesSnapshot {
  /** Used when no list is stored yet. */
  invitations: readonly Invitation[];
  /** Used when no profile is stored yet. */
  profil: ProfilOrganisation;
}

/**
 * The snapshot's text as consecutive pieces (a record's text, a comma…):
 * handed to the host in parts without ever being one 10 MB string.
 */
export async function construireSnapshotEnMorceaux(ctx: Contexte, reserves: ReservesSnapshot): Promise<string[]> {
  const tables: Record<string, readonly object[]> = {};
  for (const module of MODULES) {
    // Training records stay on this device: they are practice, not farm data.
    tables[module.table] = (await lireTable(ctx, module.table)).filter((e) => !estFormation(e));
  }
  const [comptes, ligneInvitations, tombstones, ligneStructure] = await Promise.all([
    ctx.db.comptes.toArray(),
    ctx.db.meta.get(CLE_INVITATIONS),
    lireTombstones(ctx),
    ctx.db.parametres.get(CLE_STRUCTURE),
  ]);
  const invitations = ligneInvitations === undefined ? reserves.invitations : listeInvitations(ligneInvitations.valeur);
  const structure = ligneStructure === undefined ? reserves.profil : profilAvecDefauts(ligneStructure.valeur);
  const tete = JSON.stringify({
    app_nom: IDENTITE.nom,
    app_version: IDENTITE.version,
    identifiant_paquet: IDENTITE.identifiantPaquet,
    structure,
    comptes,
    invitations: avecExpireMs(invitations),
  });
  // The same text JSON.stringify gives for the whole object, but the records
  // are serialised a slice at a time: 20 000 of them in one piece would hold
  // the page for longer than a user tolerates, every time something changed.
  const morceaux = [tete.slice(0, -1), ',"tables":{'];
  let premiereTable = true;
  for (const [table, enregistrements] of Object.entries(tables)) {
    morceaux.push(`${premiereTable ? '' : ','}${JSON.stringify(table)}:[`);
    premiereTable = false;
    for (let debut = 0; debut < enregistrements.length; debut += TRANCHE_SERIALISATION) {
      if (debut > 0) await ceder();
      const fin = Math.min(enregistrements.length, debut + TRANCHE_SERIALISATION);
      for (let i = debut; i < fin; i += 1) {
        if (i > 0) morceaux.push(',');
        morceaux.push(texteEnregistrement(enregistrements[i] as object));
      }
    }
    morceaux.push(']');
  }
  morceaux.push(`},"tombstones":${JSON.stringify(tombstones)}}`);
  return morceaux;
}

/**
 * Each record's text, kept while the record object lives: the table copies
 * keep the objects of the records that did not change, so a push after one
 * save serialises one record, not the whole farm.
 */
const textes = new WeakMap<object, string>();

function texteEnregistrement(e: object): string {
  let texte = textes.get(e);
  if (texte === undefined) {
    texte = JSON.stringify(e);
    textes.set(e, texte);
  }
  return texte;
}

/** Records serialised between two yields to the page. */
export const TRANCHE_SERIALISATION = 1000;

const ceder = () => new Promise<void>((fin) => setTimeout(fin, 0));
