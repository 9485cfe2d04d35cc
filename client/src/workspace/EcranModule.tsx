/**
 * The module screen: list, record form and detail view of any of the five
 * modules, driven by its catalogue definition. The frame places it and
 * gives it the account, role, currency, profile and modes; on a
 * collaborator's device it also gives the owner's snapshot tables and the
 * function that sends changes to the owner's device.
 */
import '../../assets/workspace.css';
import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState } from 'preact/hooks';
import { cibleCellule, styleMarque } from '../documents/alignement';
import { ApercuDiffere } from '../documents/ApercuDiffere';
import { BarreAlignement } from '../documents/BarreAlignement';
import { BoutonExportSelection, ControlesFiche, ItemsDocumentsLigne, OutilsDocumentsListe } from '../documents/ControlesDocuments';
import { nombrePersonnalisations } from '../documents/preferences';
import { useDocumentsModule } from '../documents/useDocumentsModule';
import { texteErreur } from '../host/bridge';
import { enregistrerFichier } from '../host/fichiers';
import { texteVersBase64 } from '../host/base64';
import { ouvrirWhatsApp } from '../host/whatsapp';
import { EVENEMENT_DONNEES_LAN } from '../sharing/proprietaire/evenements';
import type { DefinitionModule, EnregistrementModule } from '../records/catalogue';
import type { Contexte } from '../records/contexte';
import { formaterMontant } from '../records/formats';
import { suivreTable } from '../records/lecture';
import type { ProfilOrganisation } from '../records/profil';
import { estMontantCellule, libelleLigne } from '../records/presentation';
import { permissionsRole } from '../records/roles';
import { focaliser, premierChamp, titreDe } from '../shell/focus';
import { elementDefilant, useTelephone } from './affichage';
import { champsColonnes, valeursIndicateurs } from './colonnes';
import { ApercuImport, BarreDernierImport, DialogueAnnulerImport } from './ApercuImport';
import { ecrireCsv, nomFichierCsv, TYPE_MIME_CSV } from './csv';
import { DialogueProtectionSaisie, DialogueSuppression } from './Dialogues';
import {
  chargerEnregistrements,
  codesEnMemoire,
  codesModule,
  enregistrementsEnMemoire,
  supprimer,
  type CibleEcriture,
  type EnvoyerMutation,
  type TablesExternes,
} from './donnees';
import { BarreContexte, EnteteModule, OutilsModule, type VueModule } from './EnteteModule';
import { FeuilleActions } from './FeuilleActions';
import { Formulaire } from './Formulaire';
import { basculerToutSelectionner, basculerTri, filtrer, FILTRE_TOUS, preparerRecherche, texteCompte, trier } from './listeVisible';
import { ecrireMemoire, lireMemoire } from './memoire';
import { useFormulaire } from './useFormulaire';
import { useImportCsv } from './useImportCsv';
import { VueFiche } from './VueFiche';
import { VueListe } from './VueListe';

export type { VueModule } from './EnteteModule';
export type { EnvoyerMutation, MutationExterne, ReponseMutation, TablesExternes } from './donnees';

export interface ProprietesEcranModule {
  /** The module definition of the catalogue. */
  config: DefinitionModule;
  /** Record store context (database, clock, identifiers). */
  ctx: Contexte;
  /** The acting account's identifier, written into saves, deletes and the journal. */
  utilisateur: string;
  /** The account's role; its permissions decide what the screen offers. */
  role: string;
  /** The profile's currency label. */
  devise: string;
  /** The organisation profile, for shared summaries. */
  structure: ProfilOrganisation;
  /** Shows and writes training records only. */
  modeFormation: boolean;
  /** Collaborator's device: the owner's snapshot tables, used instead of the local database. */
  tablesExternes?: TablesExternes | undefined;
  /** Collaborator's device: sends a change to the owner's device. */
  onMutationExterne?: EnvoyerMutation | undefined;
  /** True while the form holds unsaved input. */
  onDirtyChange?: ((modifie: boolean) => void) | undefined;
  /** The sub-view shown and its title. */
  onVueChange?: ((vue: VueModule, titre: string) => void) | undefined;
  /** Asks the frame to open this module in training mode; the form offers practice only when given. */
  onEntrainerFormulaire?: ((moduleId: string) => void) | undefined;
  /** After every successful save, delete or import. */
  onDonneesModifiees?: (() => void) | undefined;
  /** Given by the frame, renewed by each navigation to the screen. */
  ouverture?: number | undefined;
}

/**
 * Everything resets when another module opens, the training mode changes or
 * the frame navigates to the screen again (choosing the module shown, after
 * "Quitter sans enregistrer", must close its form).
 */
export function EcranModule(props: ProprietesEcranModule) {
  return <EcranModuleOuvert key={`${props.config.id}|${String(props.modeFormation)}|${props.ouverture ?? 0}`} {...props} />;
}

function titreVue(config: DefinitionModule, vue: VueModule, edition: boolean): string {
  if (vue === 'fiche') return `Fiche — ${config.objetCentral}`;
  if (vue === 'formulaire') return `${edition ? 'Modifier' : 'Nouveau'} — ${config.objetCentral}`;
  return config.nom;
}

const MESSAGE_CREATION_REFUSEE = "Rôle Lecteur : la création d'enregistrements n'est pas autorisée.";
const MESSAGE_MODIFICATION_REFUSEE = "Rôle Lecteur : la modification n'est pas autorisée.";
const MESSAGE_SUPPRESSION_REFUSEE = "Votre rôle ne permet pas la suppression d'enregistrements.";

function EcranModuleOuvert(props: ProprietesEcranModule) {
  const { config, ctx, devise } = props;
  const permissions = permissionsRole(props.role);
  const telephone = useTelephone();
  const racine = useRef<HTMLDivElement>(null);
  const memoireInitiale = useMemo(() => lireMemoire(config), [config]);

  const [vue, setVue] = useState<VueModule>('liste');
  // Records already in memory (a table read before and unchanged since) make the first render the list itself.
  const [enMemoire] = useState(() => enregistrementsEnMemoire(ctx, config.table, props.modeFormation, props.tablesExternes));
  const [enregistrements, setEnregistrements] = useState<readonly EnregistrementModule[]>(enMemoire ?? []);
  const [chargement, setChargement] = useState(enMemoire === undefined);
  const [recherche, setRecherche] = useState(memoireInitiale.recherche);
  const [filtre, setFiltre] = useState(memoireInitiale.filtre);
  const [tri, setTri] = useState({ colonne: memoireInitiale.colonne, sens: memoireInitiale.sens });
  const [selection, setSelection] = useState<string[]>([]);
  const [ouvert, setOuvert] = useState<EnregistrementModule | null>(null);
  const [message, setMessage] = useState('');
  const [outilsOuverts, setOutilsOuverts] = useState(false);
  const [feuille, setFeuille] = useState<EnregistrementModule | null>(null);
  const [demande, setDemande] = useState<{ ids: string[]; libelle: string } | null>(null);
  const [suppressionEnCours, setSuppressionEnCours] = useState(false);
  const defilementARestaurer = useRef<number | null>(null);

  const cible: CibleEcriture = {
    ctx,
    table: config.table,
    utilisateur: props.utilisateur,
    formation: props.modeFormation,
    mutation: props.onMutationExterne,
  };
  const maintenant = useCallback(() => new Date(ctx.maintenant()), [ctx]);

  // ---- Loading

  const recharger = useCallback(async () => {
    try {
      const liste = await chargerEnregistrements(ctx, config.table, props.modeFormation, props.tablesExternes);
      setEnregistrements(liste);
      setOuvert((o) => (o === null ? null : (liste.find((e) => e.id === o.id) ?? o)));
    } catch (e) {
      setMessage(`Lecture des données locales impossible : ${texteErreur(e)}`);
    } finally {
      setChargement(false);
    }
  }, [ctx, config.table, props.modeFormation, props.tablesExternes]);

  useEffect(() => {
    void recharger();
  }, [recharger]);
  // Changes committed by other parts of the page (or other pages) after the read.
  useEffect(() => suivreTable(ctx, config.table, () => void recharger()), [recharger]);
  // Collaborators' changes pulled over the LAN land in the database behind this screen.
  useEffect(() => {
    const surChangement = () => void recharger();
    window.addEventListener(EVENEMENT_DONNEES_LAN, surChangement);
    return () => {
      window.removeEventListener(EVENEMENT_DONNEES_LAN, surChangement);
    };
  }, [recharger]);
  useEffect(() => preparerRecherche(enregistrements), [enregistrements]);

  // ---- Visible list: sorted once per records or sort change, filtered on every keystroke.

  const tries = useMemo(() => trier(config, enregistrements, tri.colonne, tri.sens), [config, enregistrements, tri]);
  const visibles = useMemo(() => filtrer(config, tries, recherche, filtre), [config, tries, recherche, filtre]);
  const indicateurs = useMemo(() => valeursIndicateurs(config, visibles, devise), [config, visibles, devise]);
  const choisis = useMemo(() => new Set(selection), [selection]);

  // ---- List memory and scroll position

  const defilant = () => elementDefilant(racine.current);
  const memoriser = (defilement?: number) => {
    ecrireMemoire(config.id, {
      recherche,
      filtre,
      colonne: tri.colonne,
      sens: tri.sens,
      defilement: defilement ?? lireMemoire(config).defilement,
    });
  };
  // Written whenever one of the four criteria changes.
  useEffect(() => {
    memoriser();
  }, [recherche, filtre, tri]);

  /** Before leaving the list: remember where it was, and show the sub-view from its top. */
  const quitterListe = () => {
    const element = defilant();
    memoriser(element.scrollTop);
    element.scrollTop = 0;
  };
  const revenirListe = () => {
    defilementARestaurer.current = lireMemoire(config).defilement;
    setVue('liste');
  };
  useLayoutEffect(() => {
    if (vue !== 'liste' || defilementARestaurer.current === null) return;
    defilant().scrollTop = defilementARestaurer.current;
    defilementARestaurer.current = null;
  });

  // ---- Form

  const form = useFormulaire({
    config,
    cible,
    modeFormation: props.modeFormation,
    peutEcrire: permissions.peutEcrire,
    maintenant,
    codesPris: () => codesEnMemoire(config, ctx, enregistrements, props.tablesExternes),
    codesAJour: () => codesModule(config, ctx, props.tablesExternes),
    onMessage: setMessage,
    onEnregistre: async (enregistrement) => {
      setOuvert(enregistrement);
      await recharger();
      props.onDonneesModifiees?.();
      revenirListe();
    },
    onQuitter: revenirListe,
  });

  const ouvrirNouveau = () => {
    if (!permissions.peutEcrire) {
      setMessage(MESSAGE_CREATION_REFUSEE);
      return;
    }
    quitterListe();
    form.ouvrirNouveau();
    setVue('formulaire');
  };
  const ouvrirEdition = (e: EnregistrementModule) => {
    setFeuille(null);
    if (!permissions.peutEcrire) {
      setMessage(MESSAGE_MODIFICATION_REFUSEE);
      return;
    }
    if (vue === 'liste') quitterListe();
    form.ouvrirEdition(e);
    setVue('formulaire');
  };
  const ouvrirFiche = (e: EnregistrementModule) => {
    setFeuille(null);
    quitterListe();
    setOuvert(e);
    setVue('fiche');
  };
  /** Back to the list from a sub-view, through the unsaved-changes check of the form. */
  const retourListe = () => {
    if (vue === 'formulaire') form.quitter(false);
    else revenirListe();
  };

  // ---- Documents

  const docs = useDocumentsModule({ module: config, structure: props.structure, maintenant, onMessage: setMessage });
  const cochesAffichees = () => tries.filter((e) => choisis.has(e.id));

  // ---- Focus: the control that changed the sub-view is gone with the old one.

  const vueFocalisee = useRef(vue);
  useEffect(() => {
    if (vueFocalisee.current === vue) return;
    vueFocalisee.current = vue;
    const r = racine.current;
    if (r === null) return;
    if (vue === 'formulaire') {
      const formulaire = r.querySelector<HTMLElement>('.kestor-ws-formulaire');
      // On a phone a focused field would bring up the keyboard over the form: the heading there.
      if (telephone || !focaliser(premierChamp(formulaire))) focaliser(titreDe(formulaire));
    } else if (vue === 'fiche') {
      focaliser(titreDe(r.querySelector('.kestor-ws-fiche')));
    } else {
      // Back on the list where the user left it: no scroll to its heading.
      focaliser(titreDe(r), false);
    }
  }, [vue]);

  // ---- Frame events

  // Both are reported when they change, not on every render.
  const modifie = vue === 'formulaire' && form.modifie;
  useEffect(() => {
    props.onDirtyChange?.(modifie);
  }, [modifie]);
  // Reported when the view or its title changes (the list's title does not depend on the form).
  const titre = titreVue(config, vue, form.editionId !== null);
  useEffect(() => {
    props.onVueChange?.(vue, titre);
  }, [vue, titre]);

  // The frame's Back asks the screen first: it closes the innermost thing it shows.
  const surRetour = useRef<(e: Event) => void>(() => undefined);
  surRetour.current = (e: Event) => {
    let consomme = true;
    if (docs.apercu !== null) docs.fermerApercu();
    else if (imp.apercu !== null) imp.fermerApercu();
    else if (imp.demandeAnnulation !== null) imp.fermerAnnulation();
    else if (form.dialogueOuvert) form.fermerDialogue();
    else if (outilsOuverts) setOutilsOuverts(false);
    else if (demande !== null) setDemande(null);
    else if (feuille !== null) setFeuille(null);
    else if (vue !== 'liste') retourListe();
    else consomme = false;
    if (consomme) e.preventDefault();
  };
  useEffect(() => {
    const ecouter = (e: Event) => {
      surRetour.current(e);
    };
    window.addEventListener('kestor-back-module', ecouter);
    return () => {
      window.removeEventListener('kestor-back-module', ecouter);
    };
  }, []);

  // ---- Delete

  const demanderSuppression = (ids: string[], libelle: string) => {
    setFeuille(null);
    if (!permissions.peutSupprimer) {
      setMessage(MESSAGE_SUPPRESSION_REFUSEE);
      return;
    }
    setDemande({ ids, libelle });
  };
  const confirmerSuppression = async () => {
    if (demande === null) return;
    if (!permissions.peutSupprimer) {
      setDemande(null);
      setMessage(MESSAGE_SUPPRESSION_REFUSEE);
      return;
    }
    setSuppressionEnCours(true);
    try {
      const r = await supprimer(cible, demande.ids);
      setDemande(null);
      if (!r.ok) {
        setMessage(r.message);
        return;
      }
      const partis = new Set(demande.ids);
      setSelection((s) => s.filter((id) => !partis.has(id)));
      if (ouvert !== null && partis.has(ouvert.id)) {
        setOuvert(null);
        if (vue === 'fiche') revenirListe();
      }
      await recharger();
      props.onDonneesModifiees?.();
      setMessage(`${demande.ids.length} élément(s) supprimé(s) définitivement.`);
    } catch (e) {
      setDemande(null);
      setMessage(`Suppression impossible : ${texteErreur(e)}`);
    } finally {
      setSuppressionEnCours(false);
    }
  };

  // ---- WhatsApp summary of a record

  const partagerWhatsApp = async (e: EnregistrementModule) => {
    const lignes = [`*${props.structure.nomOrganisme} — ${config.objetCentral}*`];
    for (const c of config.champs) {
      const v = e[c.cle];
      if (v === undefined || v === null || (typeof v === 'string' && v.trim() === '')) continue;
      const texte = estMontantCellule(c) ? formaterMontant(v, devise) : String(v);
      lignes.push(`- ${c.libelle} : ${texte}`);
    }
    await ouvrirWhatsApp(lignes.join('\n'));
    setMessage('WhatsApp ouvert avec le récapitulatif de la fiche.');
  };

  // ---- CSV

  const exporterCsv = async () => {
    setOutilsOuverts(false);
    const lignes = visibles;
    const r = await enregistrerFichier(
      nomFichierCsv(config, maintenant()),
      TYPE_MIME_CSV,
      texteVersBase64(ecrireCsv(config, lignes)),
      false,
    );
    setMessage(r.ok ? `${lignes.length} ligne(s) CSV exportée(s). ${r.message}` : r.message);
  };

  const imp = useImportCsv({
    config,
    cible,
    permissions,
    enregistrements,
    chargement,
    maintenant,
    codesModule: () => codesModule(config, ctx, props.tablesExternes),
    onMessage: setMessage,
    onEcrit: async () => {
      await recharger();
      props.onDonneesModifiees?.();
    },
    onSupprimes: (partis) => {
      setSelection((s) => s.filter((id) => !partis.has(id)));
      if (ouvert !== null && partis.has(ouvert.id)) setOuvert(null);
    },
  });

  // ---- Render

  const compte = texteCompte(visibles, permissions.peutEcrire);
  return (
    <div ref={racine} class="kestor-ws-ecran" data-testid={`ecran-module-${config.id}`}>
      {vue !== 'liste' && (
        <BarreContexte vue={vue} edition={form.editionId !== null} module={config} onRetour={retourListe} />
      )}
      <EnteteModule
        module={config}
        compte={compte}
        vue={vue}
        telephone={telephone}
        outilsOuverts={outilsOuverts}
        onBasculerOutils={() => {
          setOutilsOuverts(!outilsOuverts);
        }}
        onRetourListe={retourListe}
      >
        <OutilsModule
          moduleId={config.id}
          peutEcrire={permissions.peutEcrire}
          exportPossible={visibles.length > 0}
          onExporter={() => void exporterCsv()}
          importEnCours={imp.actif}
          onImporter={(input) => {
            setOutilsOuverts(false);
            void imp.choisir(input);
          }}
          documents={
            <OutilsDocumentsListe
              moduleId={config.id}
              orientation={docs.orientationListe}
              vide={visibles.length === 0}
              onOrientation={(o) => {
                docs.changerOrientation('liste', o);
              }}
              onApercu={() => {
                setOutilsOuverts(false);
                docs.ouvrirApercu(`État — ${config.nom}`, visibles, 'liste', docs.orientationListe);
              }}
              onFicheVierge={() => {
                setOutilsOuverts(false);
                void docs.ficheVierge();
              }}
              modeAlignement={docs.modeAlignement}
              personnalisations={nombrePersonnalisations(docs.reglages)}
              onAlignement={() => {
                setOutilsOuverts(false);
                const premiere = visibles[0];
                const champ = champsColonnes(config)[0];
                docs.basculerAlignement(premiere === undefined || champ === undefined ? null : cibleCellule(premiere.id, champ.cle, champ.libelle, 1));
              }}
            />
          }
        />
      </EnteteModule>
      {/* Always in the page, empty or not, so that screen readers announce each new message. */}
      <div class="kestor-ws-message" role="status" data-testid="message-info-module">
        {message !== '' && (
          <>
            <span>{message}</span>
            <button
              type="button"
              class="kestor-ws-bouton kestor-ws-petit"
              onClick={() => {
                setMessage('');
              }}
            >
              Fermer
            </button>
          </>
        )}
      </div>
      {vue === 'liste' && imp.annulable > 0 && <BarreDernierImport nombre={imp.annulable} onAnnuler={imp.demanderAnnulation} />}
      {vue === 'liste' && (
        <VueListe
          module={config}
          chargement={chargement}
          total={enregistrements.length}
          visibles={visibles}
          indicateurs={indicateurs}
          recherche={recherche}
          filtre={filtre}
          colonne={tri.colonne}
          sens={tri.sens}
          selection={choisis}
          devise={devise}
          telephone={telephone}
          peutEcrire={permissions.peutEcrire}
          peutSupprimer={permissions.peutSupprimer}
          onRecherche={setRecherche}
          onFiltre={setFiltre}
          onTrier={(cle) => {
            setTri(basculerTri(tri, cle));
          }}
          onCocher={(id) => {
            setSelection((s) => (s.includes(id) ? s.filter((x) => x !== id) : [...s, id]));
          }}
          onToutCocher={() => {
            setSelection((s) => basculerToutSelectionner(s, visibles.map((e) => e.id)));
          }}
          onAjouter={ouvrirNouveau}
          onEffacerFiltres={() => {
            setRecherche('');
            setFiltre(FILTRE_TOUS);
          }}
          onSupprimerSelection={() => {
            demanderSuppression(selection, `${selection.length} élément(s) sélectionné(s)`);
          }}
          onOuvrir={ouvrirFiche}
          onModifier={ouvrirEdition}
          onActions={setFeuille}
          alignement={{ reglages: docs.reglages, mode: docs.modeAlignement, cible: docs.cibleAlignement, onChoisir: docs.choisirCible }}
          barreAlignement={
            <BarreAlignement
              cible={docs.cibleAlignement}
              portee={docs.porteeAlignement}
              marque={styleMarque(
                docs.reglages,
                docs.cibleAlignement,
                config.champs.find((c) => c.cle === docs.cibleAlignement?.colCle)?.type ?? 'texte',
              )}
              onPortee={docs.changerPortee}
              onAppliquer={docs.appliquerAlignement}
              onReinitialiser={docs.reinitialiserAlignement}
            />
          }
          actionsSelection={
            <BoutonExportSelection
              moduleId={config.id}
              onExporter={() => void docs.exporter(cochesAffichees(), `${config.nom} — Sélection`, docs.orientationListe, 'liste')}
            />
          }
        />
      )}
      {vue === 'formulaire' && (
        <Formulaire
          module={config}
          valeurs={form.valeurs}
          erreurs={form.erreurs}
          edition={form.editionId !== null}
          devise={devise}
          enCours={form.enCours}
          onEntrainer={
            form.editionId === null && !props.modeFormation && props.onEntrainerFormulaire !== undefined
              ? () => props.onEntrainerFormulaire?.(config.id)
              : undefined
          }
          onChange={form.changer}
          onAnnuler={() => {
            form.quitter(false);
          }}
          onEnregistrer={() => void form.enregistrer()}
          maintenant={maintenant}
        />
      )}
      {vue === 'fiche' && ouvert !== null && (
        <VueFiche
          module={config}
          enregistrement={ouvert}
          devise={devise}
          peutEcrire={permissions.peutEcrire}
          peutSupprimer={permissions.peutSupprimer}
          onSupprimer={() => {
            demanderSuppression([ouvert.id], `cette fiche (${config.objetCentral})`);
          }}
          onModifier={() => {
            ouvrirEdition(ouvert);
          }}
          onWhatsApp={() => void partagerWhatsApp(ouvert)}
          documents={
            <ControlesFiche
              moduleId={config.id}
              orientation={docs.orientationFiche}
              telephone={telephone}
              onOrientation={(o) => {
                docs.changerOrientation('fiche', o);
              }}
              onApercu={() => {
                docs.ouvrirApercu(config.objetCentral, [ouvert], 'fiche', docs.orientationFiche);
              }}
              onImprimer={() => void docs.imprimer([ouvert], config.objetCentral, docs.orientationFiche, 'fiche')}
              onPdf={() => void docs.exporter([ouvert], config.objetCentral, docs.orientationFiche, 'fiche')}
            />
          }
        />
      )}
      {feuille !== null && (
        <FeuilleActions
          moduleId={config.id}
          enregistrement={feuille}
          peutEcrire={permissions.peutEcrire}
          peutSupprimer={permissions.peutSupprimer}
          onFermer={() => {
            setFeuille(null);
          }}
          onOuvrir={() => {
            ouvrirFiche(feuille);
          }}
          onModifier={() => {
            ouvrirEdition(feuille);
          }}
          onSupprimer={() => {
            demanderSuppression([feuille.id], libelleLigne(feuille));
          }}
          documents={
            <ItemsDocumentsLigne
              moduleId={config.id}
              onApercu={() => {
                setFeuille(null);
                docs.ouvrirApercu(config.objetCentral, [feuille], 'fiche', docs.orientationFiche);
              }}
              onImprimer={() => {
                setFeuille(null);
                void docs.imprimer([feuille], config.objetCentral, docs.orientationFiche, 'fiche');
              }}
            />
          }
        />
      )}
      {demande !== null && (
        <DialogueSuppression
          libelle={demande.libelle}
          enCours={suppressionEnCours}
          onAnnuler={() => {
            setDemande(null);
          }}
          onConfirmer={() => void confirmerSuppression()}
        />
      )}
      {docs.apercu !== null && (
        <ApercuDiffere
          apercu={docs.apercu}
          contexte={docs.contexte()}
          message={message}
          onErreur={(m) => {
            docs.fermerApercu();
            setMessage(m);
          }}
          onFermer={docs.fermerApercu}
          onOrientation={(o) => {
            if (docs.apercu !== null) docs.changerOrientation(docs.apercu.typeDocument, o);
          }}
          onImprimer={async () => {
            const a = docs.apercu;
            if (a !== null) await docs.imprimer(a.cibles, a.titre, a.orientation, a.typeDocument);
          }}
          onEnregistrer={async (ouvrirApres) => {
            const a = docs.apercu;
            if (a !== null) await docs.exporter(a.cibles, a.titre, a.orientation, a.typeDocument, ouvrirApres);
          }}
          onPartager={async () => {
            const a = docs.apercu;
            if (a === null) return '';
            const [seul] = a.cibles;
            if (a.cibles.length === 1 && seul !== undefined) {
              await partagerWhatsApp(seul);
              return '';
            }
            return docs.partagerPdf(a.cibles, a.titre, a.orientation, a.typeDocument);
          }}
        />
      )}
      {imp.apercu !== null && (
        <ApercuImport
          nomFichier={imp.apercu.nomFichier}
          encodage={imp.apercu.encodage}
          analyse={imp.apercu.analyse}
          onAnnuler={imp.fermerApercu}
          onImporter={(sansDoublons) => void imp.importer(sansDoublons)}
        />
      )}
      {imp.demandeAnnulation !== null && (
        <DialogueAnnulerImport
          nombre={imp.demandeAnnulation}
          enCours={imp.annulationEnCours}
          onFermer={imp.fermerAnnulation}
          onConfirmer={() => void imp.confirmerAnnulation()}
        />
      )}
      {form.dialogueOuvert && (
        <DialogueProtectionSaisie
          enCours={form.enCours}
          onContinuer={form.fermerDialogue}
          onAbandonner={() => {
            form.quitter(true);
          }}
          onEnregistrer={() => void form.enregistrer()}
        />
      )}
    </div>
  );
}
