/**
 * The module screen's CSV import: file → preview → the lines the user keeps
 * are written; the last import can be taken back while it is unchanged.
 */
import { useMemo, useState } from 'preact/hooks';
import { texteErreur } from '../host/bridge';
import type { DefinitionModule, EnregistrementModule } from '../records/catalogue';
import type { Permissions } from '../records/roles';
import { decoderCsv, type EncodageCsv } from './csv';
import type { CibleEcriture } from './donnees';
import {
  analyserImport,
  annulerImport,
  ecrireLignes,
  importIntact,
  lignesImportables,
  lireDernierImport,
  retenirDernierImport,
  type AnalyseImport,
  type CreationImport,
} from './importCsv';

export const MESSAGE_IMPORT_ILLISIBLE = "Impossible de lire ce fichier CSV. Vérifiez l'encodage UTF-8 et les colonnes.";
const MESSAGE_IMPORT_REFUSE = 'Rôle Lecteur : import CSV refusé.';
const MESSAGE_SANS_DONNEES = 'Le fichier CSV ne contient aucune donnée à importer.';
const MESSAGE_ANNULATION_REFUSEE = "Votre rôle ne permet pas la suppression d'enregistrements.";

export interface ApercuEnCours {
  nomFichier: string;
  encodage: EncodageCsv;
  analyse: AnalyseImport;
}

interface Options {
  config: DefinitionModule;
  cible: CibleEcriture;
  permissions: Permissions;
  /** The screen's records: codes already there are likely duplicates. */
  enregistrements: readonly EnregistrementModule[];
  chargement: boolean;
  maintenant: () => Date;
  /** Every code of the module (keys of `cleCode`), read afresh: codes given to lines avoid them. */
  codesModule: () => Promise<ReadonlySet<string>>;
  onMessage: (message: string) => void;
  /** Reloads the list, then tells the frame that data changed. */
  onEcrit: () => Promise<void>;
  /** After the records of an import were deleted. */
  onSupprimes: (ids: ReadonlySet<string>) => void;
}

export function useImportCsv(o: Options) {
  const { config, cible, permissions } = o;
  // Only records written to this device's store can be taken back here.
  const local = cible.formation || cible.mutation === undefined;
  const [actif, setActif] = useState(false);
  const [apercu, setApercu] = useState<ApercuEnCours | null>(null);
  const [dernier, setDernier] = useState<readonly CreationImport[] | null>(() =>
    local ? lireDernierImport(cible.table, cible.formation) : null,
  );
  // The number of records the question names, fixed when it is asked.
  const [demandeAnnulation, setDemandeAnnulation] = useState<number | null>(null);
  const [annulationEnCours, setAnnulationEnCours] = useState(false);

  const retenir = (crees: readonly CreationImport[] | null) => {
    retenirDernierImport(cible.table, cible.formation, crees);
    setDernier(crees !== null && crees.length > 0 ? crees : null);
  };

  /** The file was chosen: read it and show what an import would write. Nothing is written yet. */
  const choisir = async (input: HTMLInputElement) => {
    const fichier = input.files?.[0];
    // Cleared first so that choosing the same file again imports it again.
    input.value = '';
    if (fichier === undefined) return;
    if (!permissions.peutEcrire) {
      o.onMessage(MESSAGE_IMPORT_REFUSE);
      return;
    }
    // One import at a time: a second file while one is written would mix both.
    if (actif || apercu !== null) return;
    setActif(true);
    try {
      const { texte, encodage } = decoderCsv(new Uint8Array(await fichier.arrayBuffer()));
      const analyse = analyserImport(config, texte, o.enregistrements, o.maintenant(), await o.codesModule());
      if (analyse === null) o.onMessage(MESSAGE_SANS_DONNEES);
      else {
        o.onMessage('');
        setApercu({ nomFichier: fichier.name, encodage, analyse });
      }
    } catch {
      o.onMessage(MESSAGE_IMPORT_ILLISIBLE);
    } finally {
      setActif(false);
    }
  };

  /** Writes every line, or every line but the likely duplicates. */
  const importer = async (sansDoublons: boolean) => {
    if (apercu === null || actif) return;
    setApercu(null);
    if (!permissions.peutEcrire) {
      o.onMessage(MESSAGE_IMPORT_REFUSE);
      return;
    }
    const lisibles = lignesImportables(apercu.analyse, false);
    const lignes = sansDoublons ? lignesImportables(apercu.analyse, true) : lisibles;
    setActif(true);
    o.onMessage('Import CSV en cours…');
    const r = await ecrireLignes(cible, lignes);
    setActif(false);
    // Written before a failure or not, what was created can be taken back.
    if (local) retenir(r.crees);
    if (r.importes > 0) await o.onEcrit();
    const ecartes = lisibles.length - lignes.length;
    const illisibles = apercu.analyse.lignes.length - lisibles.length;
    const suite =
      (ecartes > 0 ? ` ${ecartes} doublon(s) écarté(s).` : '') +
      (illisibles > 0 ? ` ${illisibles} ligne(s) aux dates illisibles non importée(s).` : '');
    if (r.erreur === null) o.onMessage(`${r.importes} ligne(s) importée(s) depuis le fichier CSV.${suite}`);
    // The lines saved before the failure stay: say so, rather than let the error hide them.
    else o.onMessage(r.importes > 0 ? `${MESSAGE_IMPORT_ILLISIBLE} ${r.importes} ligne(s) importée(s) avant l'erreur.` : MESSAGE_IMPORT_ILLISIBLE);
  };

  const annulable = useMemo(
    () => dernier !== null && permissions.peutSupprimer && !o.chargement && importIntact(dernier, o.enregistrements),
    [dernier, permissions.peutSupprimer, o.chargement, o.enregistrements],
  );

  const confirmerAnnulation = async () => {
    if (dernier === null) return;
    if (!permissions.peutSupprimer) {
      setDemandeAnnulation(null);
      o.onMessage(MESSAGE_ANNULATION_REFUSEE);
      return;
    }
    setAnnulationEnCours(true);
    try {
      const r = await annulerImport(cible.ctx, cible.table, dernier, cible.utilisateur);
      // Refused or done, this import cannot be taken back any more.
      retenir(null);
      if (!r.ok) {
        o.onMessage(r.message);
        return;
      }
      o.onSupprimes(new Set(dernier.map((c) => c.id)));
      await o.onEcrit();
      o.onMessage(`${r.supprimes} enregistrement(s) du dernier import supprimé(s).`);
    } catch (e) {
      o.onMessage(`Annulation de l'import impossible : ${texteErreur(e)}`);
    } finally {
      setAnnulationEnCours(false);
      setDemandeAnnulation(null);
    }
  };

  return {
    /** A file is being read or written: the picker waits. */
    actif,
    apercu,
    choisir,
    importer,
    fermerApercu: () => {
      setApercu(null);
    },
    /** Number of records the last import created, when it can still be taken back. */
    annulable: annulable ? (dernier?.length ?? 0) : 0,
    demandeAnnulation,
    annulationEnCours,
    demanderAnnulation: () => {
      if (annulable && dernier !== null) setDemandeAnnulation(dernier.length);
    },
    fermerAnnulation: () => {
      if (!annulationEnCours) setDemandeAnnulation(null);
    },
    confirmerAnnulation,
  };
}
