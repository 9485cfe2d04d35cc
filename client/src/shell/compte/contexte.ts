/** The database context of the account screens when the frame does not pass its own. */
import { useEffect, useState } from 'preact/hooks';
import { creerContexte, type Contexte } from '../../records/contexte';
import { ouvrirBase } from '../../records/db';

let partage: Promise<Contexte> | null = null;

function contexteParDefaut(): Promise<Contexte> {
  partage ??= ouvrirBase().then((db) => creerContexte(db));
  return partage;
}

export type EtatContexte = { ctx: Contexte; erreur: null } | { ctx: null; erreur: string | null };

/**
 * The given context, or the shared one once the database is open. With
 * `utile` false nothing is opened (the caller has what it needs).
 */
export function useContexte(donne: Contexte | undefined, utile = true): EtatContexte {
  const [etat, setEtat] = useState<EtatContexte>(
    donne === undefined ? { ctx: null, erreur: null } : { ctx: donne, erreur: null },
  );
  useEffect(() => {
    if (donne !== undefined || !utile) {
      setEtat(donne === undefined ? { ctx: null, erreur: null } : { ctx: donne, erreur: null });
      return undefined;
    }
    let vivant = true;
    contexteParDefaut().then(
      (ctx) => {
        if (vivant) setEtat({ ctx, erreur: null });
      },
      (e: unknown) => {
        if (vivant) setEtat({ ctx: null, erreur: `Base de données locale inaccessible : ${messageErreur(e)}` });
      },
    );
    return () => {
      vivant = false;
    };
  }, [donne, utile]);
  return etat;
}

export function messageErreur(e: unknown): string {
  return e instanceof Error ? e.message : String(e);
}
