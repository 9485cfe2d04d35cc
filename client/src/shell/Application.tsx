/**
 * The application root: start-up, the choice of face (loading, first start,
 * lock, working frame) and the state several screens share. Navigation
 * state lives here so that screen, module and history survive a lock.
 */
import type { ComponentChildren } from 'preact';
import { useCallback, useEffect, useReducer, useRef, useState } from 'preact/hooks';
import { useConflitsSync, ZoneConflitsSync } from '../backup/useConflitsSync';
import { useSauvegarde, ZoneSauvegarde } from '../backup/useSauvegarde';
import { texteErreur } from '../host/bridge';
import { EcranParametres } from '../parametres/EcranParametres';
import { FormationDifferee } from '../training/FormationDifferee';
import { EquipeDifferee } from '../sharing/equipe/EquipeDifferee';
import { usePartageProprietaire } from '../sharing/proprietaire/usePartage';
import { detecterDansLaPage, type ModeDetecte } from '../sharing/collaborateur/detection';
import type * as CoteCollaborateur from '../sharing/collaborateur/mode';
import { MODULES } from '../records/catalogue';
import type { Contexte } from '../records/contexte';
import { profilDefaut, type ProfilOrganisation } from '../records/profil';
import { chargerExemples } from '../records/store';
import { compterEnregistrements, type CompteursModules } from '../workspace/compteurs';
import type { EnvoyerMutation, TablesExternes } from '../workspace/donnees';
import type { AccesCompte, CompteCadre } from './acces';
import { Cadre } from './Cadre';
import { contexteParDefaut, lireProfil } from './demarrage';
import { EcranChargement } from './EcranChargement';
import { EnTeteReduit } from './EnTete';
import type { ProprietesNavigation } from './liens';
import { etatInitial, reduireNavigation, retourPossible } from './navigation';
import { EVENEMENT_RETOUR, repondreRetour } from './retour';
import { useAffichage } from './useAffichage';
import { useJournal } from './useJournal';

/** What the module screen receives from the frame besides navigation. */
export interface ContexteEcranModule {
  ctx: Contexte;
  navigation: ProprietesNavigation;
  compte: CompteCadre;
  profil: ProfilOrganisation;
  modeFormation: boolean;
  /** Renewed by every navigation that completes: the module screen starts again from its list. */
  ouverture: number;
  onDirtyChange: (modifie: boolean) => void;
  onVueChange: (vue: 'liste' | 'formulaire' | 'fiche') => void;
  onEntrainerFormulaire: (moduleId: string) => void;
  onDonneesModifiees: () => void;
  /** Collaborator's device: the owner's snapshot tables and the way changes reach the owner. */
  tablesExternes?: TablesExternes;
  onMutationExterne?: EnvoyerMutation;
}

/** The collaborator side, loaded on demand, and its session with the owner's server. */
interface Collaboration {
  cote: typeof CoteCollaborateur;
  session: CoteCollaborateur.SessionCollaborateur;
}

const LIMITE_COLLABORATEUR_MS = 5 * 60 * 1000;
const FIN_INACTIVITE_WIFI = "Session Wi-Fi expirée après 5 minutes d'inactivité.";
const FIN_ARRIERE_PLAN_WIFI = "Session Wi-Fi fermée après 5 minutes d'inactivité.";

export interface ProprietesApplication<C extends CompteCadre> {
  acces: AccesCompte<C>;
  /** Opens the database; tests give an in-memory one. */
  ouvrirContexte?: () => Promise<Contexte>;
  /** Draws the module screen; a stand-in is shown until it exists. */
  ecranModule?: (contexte: ContexteEcranModule) => ComponentChildren;
  /** Decides whether this is a collaborator's browser; tests give their own answer. */
  detecterCollaborateur?: () => Promise<ModeDetecte>;
  /** Prepares the module screens' lists in the background while the frame shows; returns the stop. */
  prechargerModules?: (ctx: Contexte, formation: boolean, devise: string) => () => void;
}

/** The account screens are each a `<main>` of their own, beside the reduced header. */
function FaceAcces({ children }: { children: ComponentChildren }) {
  return (
    <div class="kestor-face-acces">
      <EnTeteReduit />
      {children}
    </div>
  );
}

export function Application<C extends CompteCadre>({
  acces,
  ouvrirContexte = contexteParDefaut,
  ecranModule,
  detecterCollaborateur = detecterDansLaPage,
  prechargerModules,
}: ProprietesApplication<C>) {
  const [ctx, setCtx] = useState<Contexte | null>(null);
  const [erreurDemarrage, setErreurDemarrage] = useState<string | null>(null);
  const [comptes, setComptes] = useState<C[]>([]);
  const [compte, setCompte] = useState<C | null>(null);
  const [verrouille, setVerrouille] = useState(false);
  const [raison, setRaison] = useState('');
  const [profil, setProfil] = useState<ProfilOrganisation>(profilDefaut);
  const [compteurs, setCompteurs] = useState<CompteursModules>({});
  const [barreRepliee, setBarreRepliee] = useState(false);
  const [navigation, envoyer] = useReducer(reduireNavigation, MODULES[0]?.id ?? '', etatInitial);
  const [collab, setCollab] = useState<Collaboration | null>(null);
  const [, redessiner] = useState(0);
  useEffect(
    () =>
      collab?.session.abonner(() => {
        redessiner((n) => n + 1);
      }),
    [collab],
  );
  const etatCollab = collab?.session.etat ?? null;
  const modeCollaborateur = collab !== null;
  const compteActif: CompteCadre | null = etatCollab === null ? compte : etatCollab.compte;
  const charge = ctx !== null;
  const cadreVisible = charge && compteActif !== null && (modeCollaborateur || !verrouille);

  const refTitre = useRef<HTMLSpanElement>(null);
  const affichage = useAffichage({
    compteId: compteActif?.id ?? null,
    declencheurs: [compteActif?.id, charge, verrouille, navigation.ecran],
    refTitre,
  });
  const journal = useJournal(ctx);

  const recompter = useCallback(async () => {
    if (ctx === null) return;
    try {
      setCompteurs(await compterEnregistrements(ctx));
    } catch {
      // The counts keep their last values; the screens report their own errors.
    }
  }, [ctx]);

  // The backup dialog and the pending synchronisation conflicts belong to
  // the frame: Back closes the one and empties the other.
  const sauvegarde = useSauvegarde();
  const conflitsSync = useConflitsSync({
    ctx,
    utilisateur: compteActif?.identifiant ?? 'proprietaire',
    resoudreWifi: etatCollab !== null && etatCollab.jeton !== '' ? collab?.session.resoudreWifi : undefined,
    onDonneesModifiees: () => void recompter(),
  });
  const dialogues = useRef({ sauvegarde, conflitsSync });
  dialogues.current = { sauvegarde, conflitsSync };

  // LAN sharing on the owner's device: its status and pull cycle outlive the
  // team screen and go on behind the lock screen.
  const partage = usePartageProprietaire({
    ctx,
    profil,
    modeCollaborateur,
    onDonnees: () => void recompter(),
    onConflits: (nouveaux) => {
      dialogues.current.conflitsSync.ajouter(nouveaux);
    },
  });

  useEffect(() => {
    const arret = { demande: false };
    void (async () => {
      try {
        // The database serves training records on a collaborator's device too.
        const [c, mode] = await Promise.all([ouvrirContexte(), detecterCollaborateur()]);
        if (mode.collaborateur) {
          const cote = await import('../sharing/collaborateur/mode');
          const session = new cote.SessionCollaborateur(mode.info, mode.code);
          session.brancherConflits((nouveaux) => {
            dialogues.current.conflitsSync.ajouter(nouveaux);
          });
          await session.restaurer();
          if (arret.demande) return;
          setCollab({ cote, session });
          setCtx(c);
          return;
        }
        // Independent reads, asked for together: each waits for the database, not for the others.
        const [initial, p, n] = await Promise.all([acces.demarrer(c), lireProfil(c), compterEnregistrements(c)]);
        if (arret.demande) return;
        setComptes(initial.comptes);
        setCompte(initial.courant);
        setVerrouille(initial.verrouille);
        setRaison(initial.raison);
        setProfil(p);
        setCompteurs(n);
        setCtx(c);
      } catch (e) {
        if (!arret.demande) setErreurDemarrage(`Ouverture des données locales impossible : ${texteErreur(e)}`);
      }
    })();
    return () => {
      arret.demande = true;
    };
    // Start-up runs once; the dependencies are fixed for the page's life.
  }, []);

  /** Locks with a reason; the sign-in marker is already removed. */
  const verrouiller = useCallback((motif: string) => {
    setRaison(motif);
    setVerrouille(true);
    envoyer({ type: 'fermerMenus' });
  }, []);

  const jetonCollab = etatCollab?.jeton ?? '';
  acces.useVerrouillageAuto({
    arme: cadreVisible,
    cle: `${compteActif?.id ?? ''}|${String(modeCollaborateur)}|${jetonCollab}`,
    onVerrouiller: (raison, motif) => {
      if (collab === null) verrouiller(raison);
      else void collab.session.deconnecter(motif === 'arriere-plan' ? FIN_ARRIERE_PLAN_WIFI : FIN_INACTIVITE_WIFI);
    },
    ...(modeCollaborateur ? { limiteMs: LIMITE_COLLABORATEUR_MS, effacerMarqueur: false } : {}),
  });

  // The collaborator's 4-second cycle, while signed in.
  const collabConnecte = collab !== null && jetonCollab !== '' && compteActif !== null;
  useEffect(() => {
    if (!collabConnecte) return undefined;
    collab.session.demarrerMinuteur();
    return () => {
      collab.session.arreterMinuteur();
    };
  }, [collabConnecte]);

  // The owner's tables are read ahead while the frame shows (a collaborator's come with the snapshot).
  const prechargement = cadreVisible && !modeCollaborateur ? ctx : null;
  useEffect(() => {
    if (prechargement === null || prechargerModules === undefined) return undefined;
    return prechargerModules(prechargement, navigation.formation, profil.devise);
  }, [prechargement, compteActif?.id, navigation.formation, profil.devise]);

  // Arrival effects, once per completed navigation.
  const { numero, ecran: ecranArrivee, parRetour } = navigation.arrivee;
  useEffect(() => {
    if (numero === 0) return;
    if (!parRetour && typeof window.scrollTo === 'function') window.scrollTo(0, 0);
    if (ecranArrivee === 'accueil') void recompter();
    if (ecranArrivee === 'journal' && !parRetour) void journal.charger();
    // Only a new arrival runs these.
  }, [numero]);

  // Back requests, answered only while the working frame is shown.
  const etatCourant = useRef(navigation);
  etatCourant.current = navigation;
  useEffect(() => {
    if (!cadreVisible) return undefined;
    const surRetour = () => {
      const n = etatCourant.current;
      const etape = repondreRetour(
        window,
        {
          navigationEnAttente: n.enAttente !== null,
          dialogueSauvegardeOuvert: dialogues.current.sauvegarde.demande !== null,
          conflitsEnAttente: dialogues.current.conflitsSync.conflits.length > 0,
          menuOuvert: n.menuPrincipal || n.menuPlus,
          historiqueUtile: retourPossible(n),
        },
        {
          annulerAttente: () => {
            envoyer({ type: 'annulerAttente' });
          },
          fermerSauvegarde: () => {
            dialogues.current.sauvegarde.fermer();
          },
          viderConflits: () => {
            dialogues.current.conflitsSync.vider();
          },
          fermerMenus: () => {
            envoyer({ type: 'fermerMenus' });
          },
          depiler: () => {
            envoyer({ type: 'retour' });
          },
        },
      );
      if (etape !== null) window.__kestorBackHandled = true;
    };
    window.addEventListener(EVENEMENT_RETOUR, surRetour);
    return () => {
      window.removeEventListener(EVENEMENT_RETOUR, surRetour);
    };
  }, [cadreVisible]);

  if (erreurDemarrage !== null) return <EcranChargement erreur={erreurDemarrage} />;
  if (ctx === null) return <EcranChargement />;

  if (collab !== null && etatCollab?.compte === null) {
    const { EcranRejoindre } = collab.cote;
    return (
      <FaceAcces>
        <EcranRejoindre
          structureNom={etatCollab.info?.structure_nom ?? ''}
          code={etatCollab.code}
          messageRejoindre={etatCollab.messageRejoindre}
          client={collab.session.client}
          onConnecte={(reponse) => {
            envoyer({ type: 'afficherAccueil' });
            void collab.session.completerConnexion(reponse);
          }}
        />
      </FaceAcces>
    );
  }

  const { PremierDemarrage, Verrouillage } = acces;
  if (collab === null && compte === null) {
    return (
      <FaceAcces>
        <PremierDemarrage
          ctx={ctx}
          onTermine={(proprietaire, profilCree) => {
            setComptes([proprietaire]);
            setCompte(proprietaire);
            setVerrouille(false);
            setRaison('');
            setProfil(profilCree);
            envoyer({ type: 'afficherAccueil' });
          }}
        />
      </FaceAcces>
    );
  }
  if (collab === null && verrouille) {
    return (
      <FaceAcces>
        <Verrouillage
          ctx={ctx}
          comptes={comptes}
          raison={raison}
          onDeverrouille={(deverrouille) => {
            setCompte(deverrouille);
            setVerrouille(false);
            setRaison('');
            envoyer({ type: 'afficherAccueil' });
          }}
        />
      </FaceAcces>
    );
  }

  const compteCourant = compteActif;
  // Not reached: each face without an account returned above.
  if (compteCourant === null) return <EcranChargement />;
  const profilAffiche = etatCollab?.profil ?? profil;
  return (
    <Cadre
      navigation={navigation}
      envoyer={envoyer}
      compte={compteCourant}
      profil={profilAffiche}
      compteurs={etatCollab === null ? compteurs : etatCollab.compteurs}
      theme={affichage.theme}
      modeCollaborateur={modeCollaborateur}
      modeFormation={navigation.formation}
      barreRepliee={barreRepliee}
      journal={journal}
      refTitre={refTitre}
      onTheme={affichage.basculer}
      onVerrouiller={() => {
        if (collab === null) verrouiller(acces.verrouillerSession());
        else void collab.session.deconnecter();
      }}
      {...(collab === null || etatCollab === null
        ? {}
        : {
            connecte: etatCollab.enLigne,
            banniereCollaborateur: (
              <collab.cote.BanniereWifi
                etat={etatCollab}
                onSynchroniser={() => void collab.session.synchroniser()}
                onDeconnecter={() => void collab.session.deconnecter()}
                onFermerAvis={() => {
                  collab.session.fermerAvis();
                }}
              />
            ),
          })}
      onBarre={() => {
        setBarreRepliee((r) => !r);
      }}
      onQuitterFormation={() => {
        envoyer({ type: 'quitterFormation' });
      }}
      onChargerExemples={async () => {
        await chargerExemples(ctx, compteCourant.identifiant);
        await recompter();
      }}
      onVerifierJournal={() => void journal.verifier()}
      ecranParametres={() => (
        <EcranParametres
          ctx={ctx}
          profil={profil}
          utilisateur={compteCourant.identifiant}
          reglages={affichage.reglages}
          onProfil={setProfil}
          onReglages={affichage.changerReglages}
          onExporterSauvegarde={sauvegarde.ouvrirExport}
          onRestaurerSauvegarde={sauvegarde.ouvrirRestauration}
          onDonneesModifiees={() => void recompter()}
          onProfilEnregistre={partage.relancer}
        />
      )}
      ecranEquipe={() => (
        <EquipeDifferee
          ctx={ctx}
          utilisateur={compteCourant}
          profil={profil}
          partage={partage}
          onImporterPaquet={conflitsSync.importer}
        />
      )}
      ecranFormation={() => (
        <FormationDifferee
          ctx={ctx}
          modules={MODULES}
          apprenant={compteCourant.nom_complet}
          onDemarrerPratique={(moduleId) => {
            // A history entry to come back to the training, then training mode on that module.
            envoyer({ type: 'module', moduleId });
            envoyer({ type: 'entrainer', moduleId });
          }}
        />
      )}
      dialogues={
        <>
          <ZoneConflitsSync etat={conflitsSync} />
          <ZoneSauvegarde
            etat={sauvegarde}
            ctx={ctx}
            profil={profil}
            utilisateur={compteCourant.identifiant}
            onRestaure={(r) => {
              if (r.profil !== undefined) setProfil(r.profil);
              void recompter();
            }}
          />
        </>
      }
      {...(ecranModule === undefined
        ? {}
        : {
            ecranModule: (nav: ProprietesNavigation) =>
              ecranModule({
                ctx,
                navigation: nav,
                compte: compteCourant,
                profil: profilAffiche,
                modeFormation: navigation.formation,
                ouverture: navigation.arrivee.numero,
                onDirtyChange: (modifie) => {
                  envoyer({ type: 'modifie', valeur: modifie });
                },
                onVueChange: (vue) => {
                  envoyer({ type: 'sousVue', vue });
                },
                onEntrainerFormulaire: (moduleId) => {
                  envoyer({ type: 'entrainer', moduleId });
                },
                onDonneesModifiees: () => void recompter(),
                ...(collab === null
                  ? {}
                  : { tablesExternes: etatCollab?.tables ?? {}, onMutationExterne: collab.session.envoyerMutation }),
              }),
          })}
    />
  );
}
