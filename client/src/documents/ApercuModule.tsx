/** The preview of a module document: its content built from the open preview request, drawn by the A4 preview. */
import { useMemo } from 'preact/hooks';
import { ApercuA4 } from './ApercuA4';
import { contenuModule, type ContexteDocuments } from './documentsModule';
import type { ApercuOuvert } from './useDocumentsModule';
import type { Orientation } from './geometrie';

export interface ProprietesApercuModule {
  apercu: ApercuOuvert;
  contexte: ContexteDocuments;
  message: string;
  onFermer: () => void;
  onOrientation: (o: Orientation) => void;
  onImprimer: () => Promise<void>;
  onEnregistrer: (ouvrirApres: boolean) => Promise<void>;
  onPartager: () => Promise<string>;
}

export function ApercuModule({ apercu, contexte, ...p }: ProprietesApercuModule) {
  // Every document opened in the preview is signable: the block shows whatever the content says.
  const contenu = useMemo(
    () => contenuModule(contexte, apercu.cibles, apercu.titre, apercu.orientation, apercu.typeDocument),
    [apercu, contexte.module, contexte.structure, contexte.reglages, contexte.date],
  );
  return (
    <ApercuA4
      titre={apercu.titre}
      contenu={contenu}
      orientation={apercu.orientation}
      fiche={apercu.typeDocument === 'fiche' && apercu.cibles.length === 1}
      partageParResume={apercu.cibles.length === 1}
      {...p}
    />
  );
}
