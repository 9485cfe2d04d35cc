/** Journal screen data held by the frame: the rows loaded on arrival and the last check. */
import { useState } from 'preact/hooks';
import { texteErreur } from '../host/bridge';
import type { Contexte } from '../records/contexte';
import type { EntreeJournal } from '../records/db';
import { ENTREES_ECRAN_JOURNAL, lireDernieresEntrees, verifierJournal } from '../records/journal';
import type { EtatJournalEcran } from './Cadre';
import { texteVerification } from './EcranJournal';

export interface Journal extends EtatJournalEcran {
  charger: () => Promise<void>;
  verifier: () => Promise<void>;
}

export function useJournal(ctx: Contexte | null): Journal {
  const [entrees, setEntrees] = useState<readonly EntreeJournal[]>([]);
  const [resultat, setResultat] = useState<string | null>(null);
  const [enCours, setEnCours] = useState(false);
  return {
    entrees,
    resultat,
    enCours,
    charger: async () => {
      if (ctx === null) return;
      setResultat(null);
      try {
        setEntrees(await lireDernieresEntrees(ctx.db, ENTREES_ECRAN_JOURNAL));
      } catch (e) {
        setEntrees([]);
        setResultat(`Lecture du journal impossible : ${texteErreur(e)}`);
      }
    },
    verifier: async () => {
      if (ctx === null) return;
      setEnCours(true);
      try {
        setResultat(texteVerification(await verifierJournal(ctx.db)));
      } catch (e) {
        setResultat(`Vérification impossible : ${texteErreur(e)}`);
      } finally {
        setEnCours(false);
      }
    },
  };
}
