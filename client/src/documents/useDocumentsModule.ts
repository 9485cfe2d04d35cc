/**
 * The module screen's document state and operations: the list and sheet
 * orientations, the table layout settings, the open preview, and the export,
 * print, blank form and share actions. The builders, the engine and the
 * preview are loaded on the first action; only this small part is on the
 * start-up path.
 */
import { useState } from 'preact/hooks';
import { texteErreur } from '../host/bridge';
import type { DefinitionModule, EnregistrementModule } from '../records/catalogue';
import { aujourdhui } from '../records/dates';
import type { ProfilOrganisation } from '../records/profil';
import { appliquerMembre, type CibleAlignement, type MembreStyle, type Portee } from './alignement';
import type { ContexteDocuments, TypeDocumentModule } from './documentsModule';
import type { Orientation } from './orientation';
import {
  lireReglagesTableau,
  preferenceOrientation,
  reinitialiserReglagesTableau,
  sauverPreferenceOrientation,
  sauverReglagesTableau,
  type ReglagesTableau,
} from './preferences';

/** The builders and operations, fetched once on the first document action. */
export function chargerOperations() {
  return import('./operations');
}

export interface ApercuOuvert {
  titre: string;
  cibles: readonly EnregistrementModule[];
  typeDocument: TypeDocumentModule;
  orientation: Orientation;
}

interface Entrees {
  module: DefinitionModule;
  structure: ProfilOrganisation;
  maintenant: () => Date;
  onMessage: (message: string) => void;
}

export interface DocumentsModule {
  orientationListe: Orientation;
  orientationFiche: Orientation;
  reglages: ReglagesTableau;
  apercu: ApercuOuvert | null;
  /** The context the builders read: module, profile, table settings and today's date. */
  contexte: () => ContexteDocuments;
  changerOrientation: (type: TypeDocumentModule, orientation: Orientation) => void;
  changerReglages: (reglages: ReglagesTableau) => void;
  exporter: (cibles: readonly EnregistrementModule[], titre: string, orientation: Orientation, type: TypeDocumentModule, ouvrirApres?: boolean) => Promise<void>;
  imprimer: (cibles: readonly EnregistrementModule[], titre: string, orientation: Orientation, type: TypeDocumentModule) => Promise<void>;
  ficheVierge: () => Promise<void>;
  /** Renders and hands over the PDF; resolves to the status to show. */
  partagerPdf: (cibles: readonly EnregistrementModule[], titre: string, orientation: Orientation, type: TypeDocumentModule) => Promise<string>;
  ouvrirApercu: (titre: string, cibles: readonly EnregistrementModule[], type: TypeDocumentModule, orientation: Orientation) => void;
  fermerApercu: () => void;
  /** Alignment mode: the toolbar is shown and clicks on the table choose a cell or a heading. */
  modeAlignement: boolean;
  cibleAlignement: CibleAlignement | null;
  porteeAlignement: Portee;
  /** Turns the mode on or off; turning it on with no target takes `premiere` (the first visible cell), scope "cellule". */
  basculerAlignement: (premiere: CibleAlignement | null) => void;
  /** A cell or heading chosen on the table; a double click also turns the mode on. */
  choisirCible: (cible: CibleAlignement, portee: Portee, activer: boolean) => void;
  changerPortee: (portee: Portee) => void;
  appliquerAlignement: (membre: MembreStyle) => void;
  reinitialiserAlignement: () => void;
}

export function useDocumentsModule({ module, structure, maintenant, onMessage }: Entrees): DocumentsModule {
  const [orientationListe, setOrientationListe] = useState<Orientation>(() => preferenceOrientation('liste'));
  const [orientationFiche, setOrientationFiche] = useState<Orientation>(() => preferenceOrientation('fiche'));
  // Set when the list orientation is changed on this screen: the blank form then follows it.
  const [listeChangeeIci, setListeChangeeIci] = useState(false);
  const [reglages, setReglages] = useState<ReglagesTableau>(() => lireReglagesTableau(module.id));
  const [apercu, setApercu] = useState<ApercuOuvert | null>(null);
  const [modeAlignement, setModeAlignement] = useState(false);
  const [cibleAlignement, setCibleAlignement] = useState<CibleAlignement | null>(null);
  const [porteeAlignement, setPorteeAlignement] = useState<Portee>('cellule');

  const contexte = (): ContexteDocuments => ({ module, structure, reglages, date: aujourdhui(maintenant()) });

  const changerOrientation = (type: TypeDocumentModule, orientation: Orientation) => {
    sauverPreferenceOrientation(type, orientation);
    if (type === 'liste') {
      setOrientationListe(orientation);
      setListeChangeeIci(true);
    } else {
      setOrientationFiche(orientation);
    }
    setApercu((a) => (a !== null && a.typeDocument === type ? { ...a, orientation } : a));
  };

  const changerReglages = (nouveaux: ReglagesTableau) => {
    setReglages(sauverReglagesTableau(module.id, nouveaux));
  };

  const exporter: DocumentsModule['exporter'] = async (cibles, titre, orientation, type, ouvrirApres = false) => {
    try {
      const op = await chargerOperations();
      onMessage(await op.exporterDocumentModule(contexte(), { enregistrements: cibles, titre, orientation, type }, maintenant().getTime(), ouvrirApres));
    } catch (e) {
      onMessage(`Erreur export PDF : ${texteErreur(e)}`);
    }
  };

  const imprimer: DocumentsModule['imprimer'] = async (cibles, titre, orientation, type) => {
    try {
      const op = await chargerOperations();
      onMessage(await op.imprimerDocumentModule(contexte(), { enregistrements: cibles, titre, orientation, type }));
    } catch (e) {
      onMessage(`Erreur impression : ${texteErreur(e)}`);
    }
  };

  const ficheVierge = async () => {
    const orientation = listeChangeeIci ? orientationListe : preferenceOrientation('vierge');
    try {
      const op = await chargerOperations();
      onMessage(await op.exporterFicheVierge(contexte(), orientation));
    } catch (e) {
      onMessage(`Erreur export PDF : ${texteErreur(e)}`);
    }
  };

  const partagerPdf: DocumentsModule['partagerPdf'] = async (cibles, titre, orientation, type) => {
    try {
      const op = await chargerOperations();
      return await op.partagerPdfModule(contexte(), { enregistrements: cibles, titre, orientation, type });
    } catch {
      return 'Partage PDF impossible.';
    }
  };

  return {
    orientationListe,
    orientationFiche,
    reglages,
    apercu,
    contexte,
    changerOrientation,
    changerReglages,
    exporter,
    imprimer,
    ficheVierge,
    partagerPdf,
    ouvrirApercu: (titre, cibles, typeDocument, orientation) => {
      setApercu({ titre, cibles, typeDocument, orientation });
    },
    fermerApercu: () => {
      setApercu(null);
    },
    modeAlignement,
    cibleAlignement,
    porteeAlignement,
    basculerAlignement: (premiere) => {
      if (modeAlignement) {
        setModeAlignement(false);
        return;
      }
      setModeAlignement(true);
      if (cibleAlignement === null && premiere !== null) {
        setCibleAlignement(premiere);
        setPorteeAlignement('cellule');
      }
    },
    choisirCible: (cible, portee, activer) => {
      setCibleAlignement(cible);
      setPorteeAlignement(portee);
      if (activer) setModeAlignement(true);
    },
    changerPortee: setPorteeAlignement,
    appliquerAlignement: (membre) => {
      changerReglages(appliquerMembre(reglages, cibleAlignement, porteeAlignement, membre));
    },
    reinitialiserAlignement: () => {
      setReglages(reinitialiserReglagesTableau(module.id));
    },
  };
}
