/**
 * The working frame: banners, header, menus, side bar, contextual bar, the
 * current screen, the protection dialog and the bottom bar. Its state lives
 * in the application root, so that screen, module and history survive a lock.
 */
import type { ComponentChildren, Ref } from 'preact';
import { useEffect, useRef } from 'preact/hooks';
import { MODULES } from '../records/catalogue';
import type { EntreeJournal } from '../records/db';
import type { ProfilOrganisation } from '../records/profil';
import { permissionsRole } from '../records/roles';
import type { CompteursModules } from '../workspace/compteurs';
import { TableauDeBord, type CompteSession } from '../workspace/TableauDeBord';
import { BarreLaterale } from './BarreLaterale';
import { BarreContextuelle, BarreNavigationBas } from './BarresMobiles';
import { DialogueProtection } from './DialogueProtection';
import { EcranAide } from './EcranAide';
import { EcranAPropos } from './EcranAPropos';
import { EcranAVenir } from './EcranAVenir';
import { EcranJournal } from './EcranJournal';
import { ECRANS, type NomEcran } from './ecrans';
import { EnTete } from './EnTete';
import { focaliser, titreDe } from './focus';
import { moduleAffiche, type ProprietesNavigation } from './liens';
import { MenuPlus, MenuPrincipal } from './Menus';
import { ecranPermis, type ActionNavigation, type EtatNavigation } from './navigation';
import { demanderRetour } from './retour';
import type { Theme } from './theme';

export interface EtatJournalEcran {
  entrees: readonly EntreeJournal[];
  resultat: string | null;
  enCours: boolean;
}

export interface ProprietesCadre {
  navigation: EtatNavigation;
  envoyer: (action: ActionNavigation) => void;
  compte: CompteSession;
  profil: ProfilOrganisation;
  compteurs: CompteursModules;
  theme: Theme;
  modeCollaborateur: boolean;
  modeFormation: boolean;
  barreRepliee: boolean;
  journal: EtatJournalEcran;
  refTitre: Ref<HTMLSpanElement>;
  onTheme: () => void;
  onVerrouiller: () => void;
  onBarre: () => void;
  /** The banner's button; guarded like a navigation, since it closes the module's form. */
  onQuitterFormation: () => void;
  onChargerExemples: () => Promise<void>;
  onVerifierJournal: () => void;
  /** The module screen, drawn by its own component; a stand-in until then. */
  ecranModule?: (navigation: ProprietesNavigation) => ComponentChildren;
  /** The settings screen, drawn by its own component; a stand-in until then. */
  ecranParametres?: () => ComponentChildren;
  /** The team screen, drawn by its own component; a stand-in until then. */
  ecranEquipe?: () => ComponentChildren;
  /** The training screen, drawn by its own component; a stand-in until then. */
  ecranFormation?: () => ComponentChildren;
  /** Dialogs held by the frame (synchronisation conflicts, backup), mounted after the layout. */
  dialogues?: ComponentChildren;
  /** Collaborator's device: its banner, above every other one. */
  banniereCollaborateur?: ComponentChildren;
  /** Collaborator's device: the last exchange with the owner's device succeeded. */
  connecte?: boolean;
}

function BanniereFormation({ onQuitter }: { onQuitter: () => void }) {
  return (
    <div class="kestor-banniere kestor-banniere-formation" role="status" data-testid="banniere-formation">
      <span>Mode formation — Données fictives isolées</span>
      <button type="button" class="kestor-bouton" data-testid="btn-quitter-formation" onClick={onQuitter}>
        Revenir au mode opérationnel
      </button>
    </div>
  );
}

export function Cadre(p: ProprietesCadre) {
  const { navigation: etat, envoyer, modeCollaborateur } = p;
  const permissions = permissionsRole(p.compte.role);
  const definition = ECRANS[etat.ecran];
  const module = moduleAffiche(etat.moduleId);

  const navigation: ProprietesNavigation = {
    ecran: etat.ecran,
    moduleActif: module.id,
    permissions,
    modeCollaborateur,
    allerModule: (moduleId) => {
      envoyer({ type: 'module', moduleId });
    },
    allerEcran: (ecran, reset = false) => {
      // A screen the account may not open: nothing happens, nothing is shown.
      if (!ecranPermis(ecran, permissions, modeCollaborateur)) return;
      envoyer({ type: 'ecran', ecran, reset });
    },
  };

  const themeEtFermer = () => {
    p.onTheme();
    envoyer({ type: 'fermerMenus' });
  };
  const retour = () => {
    demanderRetour();
  };

  const ecranCourant = (ecran: NomEcran): ComponentChildren => {
    if (!ecranPermis(ecran, permissions, modeCollaborateur)) return null;
    switch (ecran) {
      case 'accueil':
        return (
          <TableauDeBord
            profil={p.profil}
            compte={p.compte}
            permissions={permissions}
            modeCollaborateur={modeCollaborateur}
            {...(p.connecte === undefined ? {} : { connecte: p.connecte })}
            compteurs={p.compteurs}
            onOuvrirModule={navigation.allerModule}
            onOuvrirAide={() => {
              navigation.allerEcran('aide');
            }}
            onChargerExemples={p.onChargerExemples}
            onOuvrirSauvegarde={() => {
              navigation.allerEcran('parametres');
            }}
          />
        );
      case 'module':
        return p.ecranModule === undefined ? (
          <EcranAVenir ecran="module" titre={module.nom} />
        ) : (
          p.ecranModule(navigation)
        );
      case 'journal':
        return (
          <EcranJournal
            entrees={p.journal.entrees}
            resultat={p.journal.resultat}
            verificationEnCours={p.journal.enCours}
            onVerifier={p.onVerifierJournal}
          />
        );
      case 'aide':
        return (
          <EcranAide
            modules={MODULES}
            onOuvrirModule={navigation.allerModule}
            onOuvrirFormation={() => {
              navigation.allerEcran('formation');
            }}
          />
        );
      case 'apropos':
        return <EcranAPropos />;
      case 'parametres':
        return p.ecranParametres === undefined ? (
          <EcranAVenir ecran="parametres" titre={ECRANS.parametres.titreDefaut} />
        ) : (
          p.ecranParametres()
        );
      case 'equipe':
        return p.ecranEquipe === undefined ? <EcranAVenir ecran="equipe" titre={ECRANS.equipe.titreDefaut} /> : p.ecranEquipe();
      case 'formation':
        return p.ecranFormation === undefined ? (
          <EcranAVenir ecran="formation" titre={ECRANS.formation.titreDefaut} />
        ) : (
          p.ecranFormation()
        );
    }
  };

  // Each completed navigation (an unlock included) puts focus on the new
  // screen's heading: the control that led there is often gone with the old one.
  const principal = useRef<HTMLElement>(null);
  const arrivee = etat.arrivee.numero;
  useEffect(() => {
    if (arrivee === 0) return;
    const main = principal.current;
    focaliser(titreDe(main) ?? main, false);
  }, [arrivee]);

  const barreBasMasquee = !definition.afficherBarreInferieure || (etat.ecran === 'module' && etat.sousVue !== 'liste');

  return (
    <div class="kestor-cadre" data-testid="cadre">
      <a
        class="kestor-lien-evitement"
        href="#contenu-principal"
        data-testid="lien-aller-contenu"
        onClick={(e) => {
          // Focus only: the address keeps no fragment of its own.
          e.preventDefault();
          const main = principal.current;
          focaliser(titreDe(main) ?? main);
        }}
      >
        Aller au contenu
      </a>
      {p.banniereCollaborateur}
      {p.modeFormation && (
        <BanniereFormation
          onQuitter={p.onQuitterFormation}
        />
      )}
      <EnTete
        ecran={etat.ecran}
        theme={p.theme}
        menuOuvert={etat.menuPrincipal}
        barreRepliee={p.barreRepliee}
        boutonParametres={permissions.peutGererParametres && !modeCollaborateur}
        modeCollaborateur={modeCollaborateur}
        identifiant={p.compte.identifiant}
        refTitre={p.refTitre}
        onRetour={retour}
        onMenu={() => {
          envoyer({ type: 'basculerMenuPrincipal' });
        }}
        onBarre={p.onBarre}
        onTheme={p.onTheme}
        onParametres={() => {
          navigation.allerEcran('parametres');
        }}
        onVerrouiller={p.onVerrouiller}
      />
      {etat.menuPrincipal && (
        <MenuPrincipal navigation={navigation} theme={p.theme} onTheme={themeEtFermer} onVerrouiller={p.onVerrouiller} />
      )}
      <div class="kestor-disposition">
        <BarreLaterale navigation={navigation} repliee={p.barreRepliee} />
        <div class="kestor-zone-principale">
          {definition.afficherBarreContextuelle && <BarreContextuelle navigation={navigation} onRetour={retour} />}
          <main ref={principal} id="contenu-principal" class="kestor-principal" data-ecran={etat.ecran} tabIndex={-1}>
            {ecranCourant(etat.ecran)}
          </main>
        </div>
      </div>
      {p.dialogues}
      {etat.enAttente !== null && (
        <DialogueProtection
          onRester={() => {
            envoyer({ type: 'annulerAttente' });
          }}
          onQuitter={() => {
            envoyer({ type: 'confirmerAttente' });
          }}
        />
      )}
      {etat.menuPlus && (
        <MenuPlus navigation={navigation} theme={p.theme} onTheme={themeEtFermer} onVerrouiller={p.onVerrouiller} />
      )}
      <BarreNavigationBas
        navigation={navigation}
        masquee={barreBasMasquee}
        menuPlusOuvert={etat.menuPlus}
        onPlus={() => {
          envoyer({ type: 'basculerMenuPlus' });
        }}
      />
    </div>
  );
}
