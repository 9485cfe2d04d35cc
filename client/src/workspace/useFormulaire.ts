/**
 * State and actions of the record form: open new (from the draft), open
 * edit, change with live computed fields, save with validation, leave with
 * the unsaved-changes question.
 */
import { useRef, useState } from 'preact/hooks';
import {
  avecCalcules,
  champCode,
  cleCode,
  codeLibre,
  type DefinitionModule,
  type EnregistrementModule,
  type ValeurChamp,
  type ValeursModule,
} from '../records/catalogue';
import { ecrireEnregistrement, type CibleEcriture, type ResultatEcriture } from './donnees';
import {
  cleBrouillon,
  ecrireBrouillon,
  effacerBrouillon,
  lireBrouillon,
  valeursEdition,
  valeursNouvelles,
  valider,
  videsAZero,
  type ErreursChamps,
} from './formulaire';

interface Options {
  config: DefinitionModule;
  cible: CibleEcriture;
  modeFormation: boolean;
  peutEcrire: boolean;
  maintenant: () => Date;
  /** Codes of the module's records in memory now: a new record's code avoids them. */
  codesPris: () => ReadonlySet<string>;
  /** The same codes read afresh, checked again when a new record is saved. */
  codesAJour: () => Promise<ReadonlySet<string>>;
  onMessage: (message: string) => void;
  /** After a successful save: reload, tell the frame, back to the list. */
  onEnregistre: (enregistrement: EnregistrementModule) => Promise<void>;
  /** Back to the list. */
  onQuitter: () => void;
}

export function useFormulaire(o: Options) {
  const [valeurs, setValeurs] = useState<ValeursModule>({});
  const [editionId, setEditionId] = useState<string | null>(null);
  const [baseVersion, setBaseVersion] = useState<number | undefined>(undefined);
  const [erreurs, setErreurs] = useState<ErreursChamps>({});
  const [modifie, setModifie] = useState(false);
  const [dialogueOuvert, setDialogueOuvert] = useState(false);
  const [enCours, setEnCours] = useState(false);
  // A double click on "Enregistrer" must not create the record twice.
  const sauvegarde = useRef(false);
  // The code a new record was opened with: the user did not choose it while it is unchanged.
  const codePropose = useRef<unknown>(undefined);
  const cle = cleBrouillon(o.config.id, o.modeFormation);
  const champDuCode = champCode(o.config);

  const ouvrirNouveau = () => {
    const nouvelles = valeursNouvelles(o.config, lireBrouillon(cle), o.maintenant(), o.codesPris());
    codePropose.current = champDuCode === undefined ? undefined : nouvelles[champDuCode.cle];
    setValeurs(nouvelles);
    setEditionId(null);
    setBaseVersion(undefined);
    setErreurs({});
    setModifie(false);
    setDialogueOuvert(false);
  };

  const ouvrirEdition = (e: EnregistrementModule) => {
    setValeurs(valeursEdition(o.config, e));
    setEditionId(e.id);
    setBaseVersion(Number.isInteger(e.version_enregistrement) && e.version_enregistrement > 0 ? e.version_enregistrement : 1);
    setErreurs({});
    setModifie(false);
    setDialogueOuvert(false);
  };

  const changer = (champ: string, valeur: ValeurChamp) => {
    const suivantes = avecCalcules(o.config, { ...valeurs, [champ]: valeur });
    setValeurs(suivantes);
    setModifie(true);
    if (editionId === null) ecrireBrouillon(cle, suivantes);
  };

  const quitter = (force: boolean) => {
    if (!force && modifie) {
      setDialogueOuvert(true);
      return;
    }
    setModifie(false);
    setDialogueOuvert(false);
    setEditionId(null);
    setBaseVersion(undefined);
    o.onQuitter();
  };

  /**
   * The list may not have been read when the form opened, or a record may
   * have come in since: a proposed code that is now taken is drawn again.
   * A code the user typed is his to keep.
   */
  const codeEncoreLibre = async (donnees: ValeursModule) => {
    if (champDuCode?.prefixeCode === undefined) return;
    const code = donnees[champDuCode.cle];
    if (typeof code !== 'string' || code !== codePropose.current) return;
    let pris: ReadonlySet<string>;
    try {
      pris = await o.codesAJour();
    } catch {
      return; // Unreadable now: the code checked at opening stands.
    }
    if (pris.has(cleCode(code))) donnees[champDuCode.cle] = codeLibre(champDuCode.prefixeCode, o.maintenant(), pris);
  };

  const enregistrer = async (): Promise<boolean> => {
    if (sauvegarde.current) return false;
    if (!o.peutEcrire) {
      o.onMessage('Rôle Lecteur : enregistrement refusé (lecture seule).');
      return false;
    }
    const trouvees = valider(o.config, valeurs);
    setErreurs(trouvees);
    if (Object.keys(trouvees).length > 0) {
      setDialogueOuvert(false);
      return false;
    }
    // The record is the values with their computed fields; an edit keeps its id, a new record gets one.
    const champs = avecCalcules(o.config, videsAZero(o.config, valeurs));
    Reflect.deleteProperty(champs, 'id');
    const donnees = editionId === null ? { ...champs, est_exemple: false } : { ...champs, est_exemple: false, id: editionId };

    // The form stays busy, and an edit stays an edit, until the screen is back
    // on the list: a second press meanwhile must not save the values again as
    // a new record.
    sauvegarde.current = true;
    setEnCours(true);
    try {
      if (editionId === null) await codeEncoreLibre(donnees);
      let r: ResultatEcriture;
      try {
        r = await ecrireEnregistrement(o.cible, donnees, editionId === null ? undefined : baseVersion);
      } catch {
        r = { sauve: false, message: 'Enregistrement non appliqué.', conflit: false };
      }

      if (!r.sauve) {
        o.onMessage(r.message === '' ? 'Enregistrement non appliqué.' : r.message);
        setDialogueOuvert(false);
        if (r.conflit) {
          // The conflict dialog settles it; the form closes without asking.
          setModifie(false);
          setEditionId(null);
          o.onQuitter();
        }
        return false;
      }
      if (editionId === null) effacerBrouillon(cle);
      o.onMessage(r.message ?? (editionId === null ? 'Enregistrement créé avec succès.' : 'Modifications enregistrées.'));
      setModifie(false);
      setDialogueOuvert(false);
      await o.onEnregistre(r.enregistrement as EnregistrementModule);
      setEditionId(null);
      return true;
    } finally {
      sauvegarde.current = false;
      setEnCours(false);
    }
  };

  return {
    valeurs,
    editionId,
    erreurs,
    modifie,
    dialogueOuvert,
    enCours,
    ouvrirNouveau,
    ouvrirEdition,
    changer,
    quitter,
    enregistrer,
    fermerDialogue: () => {
      setDialogueOuvert(false);
    },
  };
}
