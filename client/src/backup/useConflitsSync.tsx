/**
 * The pending synchronisation conflicts, held by the frame while the client
 * runs (never stored): package imports and the collaborator's HTTP 409
 * answers append to the list, each resolution removes its first item.
 */
import { useRef, useState } from 'preact/hooks';
import type { Contexte } from '../records/contexte';
import { resoudreConflitLocalement, type ChoixConflit, type ConflitSync } from './conflits';
import { ModaleConflitsSync } from './ModaleConflitsSync';
import { ERREUR_IMPORT, importerPaquet, type ResultatImport } from './paquet';

/**
 * Settles a "wifi" conflict on a collaborator's device signed in to the
 * owner's server (the collaborator client sends or drops its change and
 * fetches the data again). Resolves with the message to show.
 */
export type ResolutionWifi = (conflit: ConflitSync, choix: ChoixConflit) => Promise<string>;

export interface OptionsConflits {
  ctx: Contexte | null;
  utilisateur: string;
  /** Present only on a collaborator's device signed in to the owner's server. */
  resoudreWifi?: ResolutionWifi | undefined;
  /** Records changed: the frame recounts them. */
  onDonneesModifiees: () => void;
}

export interface ConflitsSync {
  conflits: readonly ConflitSync[];
  ajouter: (nouveaux: readonly ConflitSync[]) => void;
  /**
   * Merges a package file (the team screen's picker), queues its conflicts
   * and has the records recounted; the outcome's message is for the caller.
   */
  importer: (fichier: Blob | string) => Promise<ResultatImport>;
  vider: () => void;
  resoudre: (choix: ChoixConflit) => Promise<void>;
  /** The last resolution's outcome, until closed. */
  message: string | null;
  fermerMessage: () => void;
}

function importSansBase(): ResultatImport {
  return { ok: false, message: ERREUR_IMPORT, ajoutes: 0, remplaces: 0, supprimes: 0, conflits: [], ignores: 0 };
}

export function useConflitsSync(options: OptionsConflits): ConflitsSync {
  const [conflits, setConflits] = useState<readonly ConflitSync[]>([]);
  const [message, setMessage] = useState<string | null>(null);
  const courant = useRef(conflits);
  courant.current = conflits;
  const opts = useRef(options);
  opts.current = options;

  return {
    conflits,
    ajouter: (nouveaux) => {
      if (nouveaux.length > 0) setConflits((c) => [...c, ...nouveaux]);
    },
    importer: async (fichier) => {
      const { ctx, utilisateur, onDonneesModifiees } = opts.current;
      if (ctx === null) return importSansBase();
      const r = await importerPaquet(ctx, fichier, utilisateur);
      if (r.conflits.length > 0) setConflits((c) => [...c, ...r.conflits]);
      if (r.ok) onDonneesModifiees();
      return r;
    },
    vider: () => {
      setConflits([]);
    },
    message,
    fermerMessage: () => {
      setMessage(null);
    },
    resoudre: async (choix) => {
      const { ctx, utilisateur, resoudreWifi, onDonneesModifiees } = opts.current;
      const conflit = courant.current[0];
      if (conflit === undefined || ctx === null) return;
      const texte =
        conflit.source === 'wifi' && resoudreWifi !== undefined
          ? await resoudreWifi(conflit, choix)
          : (await resoudreConflitLocalement(ctx, conflit, choix, utilisateur)).message;
      // Only now, once written: a failed write leaves the conflict first.
      setConflits((c) => (c[0] === conflit ? c.slice(1) : c.filter((x) => x !== conflit)));
      setMessage(texte);
      onDonneesModifiees();
    },
  };
}

/** What the frame mounts after its layout: the dialog while conflicts wait, and the last outcome. */
export function ZoneConflitsSync({ etat }: { etat: ConflitsSync }) {
  return (
    <>
      {etat.conflits.length > 0 && (
        <ModaleConflitsSync conflits={etat.conflits} onResoudre={etat.resoudre} onReporter={etat.vider} />
      )}
      {etat.message !== null && etat.conflits.length === 0 && (
        <div class="kestor-message kestor-annonce-sync" role="status" data-testid="message-sync">
          <span>{etat.message}</span>
          <button type="button" class="kestor-bouton" onClick={etat.fermerMessage}>
            Fermer
          </button>
        </div>
      )}
    </>
  );
}
