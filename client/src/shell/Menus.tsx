/** The main menu (under the header, left) and the Plus menu (above the bottom bar, right). */
import type { ComponentChildren } from 'preact';
import { MODULES, type DefinitionModule } from '../records/catalogue';
import { Icone } from './Icone';
import {
  estEcranActif,
  estModuleActif,
  LIENS_MENU_PLUS,
  LIENS_MENU_PRINCIPAL,
  liensPermis,
  MODULES_BARRE_BAS,
  type LienEcran,
  type ProprietesNavigation,
} from './liens';
import type { Theme } from './theme';

interface ProprietesEntree {
  testid: string;
  libelle: string;
  icone: string;
  actif?: boolean;
  destructif?: boolean;
  onClick: () => void;
}

export function EntreeMenu({ testid, libelle, icone, actif = false, destructif = false, onClick }: ProprietesEntree) {
  const classes = ['kestor-entree-menu', actif ? 'actif' : '', destructif ? 'kestor-destructif' : ''];
  return (
    <button
      type="button"
      class={classes.filter((c) => c !== '').join(' ')}
      data-testid={testid}
      aria-current={actif ? 'page' : undefined}
      onClick={onClick}
    >
      <Icone nom={icone} taille={18} />
      <span>{libelle}</span>
    </button>
  );
}

function Section({ titre, children }: { titre: string; children: ComponentChildren }) {
  return (
    <section class="kestor-menu-section">
      <h2 class="kestor-menu-titre">{titre}</h2>
      {children}
    </section>
  );
}

export interface ProprietesMenu {
  navigation: ProprietesNavigation;
  theme: Theme;
  onTheme: () => void;
  onVerrouiller: () => void;
}

function entreesLiens(prefixe: string, liens: readonly LienEcran[], navigation: ProprietesNavigation) {
  return liensPermis(liens, navigation).map((lien) => (
    <EntreeMenu
      key={lien.ecran}
      testid={`${prefixe}-${lien.ecran}`}
      libelle={lien.libelle}
      icone={lien.icone}
      actif={estEcranActif(navigation, lien.ecran)}
      onClick={() => {
        navigation.allerEcran(lien.ecran, lien.reset ?? false);
      }}
    />
  ));
}

function entreesModules(prefixe: string, modules: readonly DefinitionModule[], navigation: ProprietesNavigation) {
  return modules.map((module) => (
    <EntreeMenu
      key={module.id}
      testid={`${prefixe}-${module.id}`}
      libelle={module.nom}
      icone={module.icone}
      actif={estModuleActif(navigation, module.id)}
      onClick={() => {
        navigation.allerModule(module.id);
      }}
    />
  ));
}

/** A collaborator's session ends by leaving the Wi-Fi sharing, not by a lock. */
function entreeVerrouiller(testid: string, libelle: string, navigation: ProprietesNavigation, onVerrouiller: () => void) {
  return (
    <EntreeMenu
      testid={testid}
      libelle={navigation.modeCollaborateur ? 'Déconnexion Wi-Fi' : libelle}
      icone="cadenas"
      destructif
      onClick={onVerrouiller}
    />
  );
}

function entreeTheme(testid: string, theme: Theme, onTheme: () => void) {
  return (
    <EntreeMenu
      testid={testid}
      libelle={theme === 'clair' ? 'Mode sombre' : 'Mode clair'}
      icone={theme === 'clair' ? 'mode-sombre' : 'mode-clair'}
      onClick={onTheme}
    />
  );
}

export function MenuPrincipal({ navigation, theme, onTheme, onVerrouiller }: ProprietesMenu) {
  return (
    <nav id="drawer-modules" class="kestor-tiroir kestor-tiroir-principal" data-testid="drawer-modules" aria-label="Menu principal">
      <Section titre="Navigation">
        <EntreeMenu
          testid="drawer-accueil"
          libelle="Tableau de bord"
          icone="accueil"
          actif={estEcranActif(navigation, 'accueil')}
          onClick={() => {
            navigation.allerEcran('accueil', true);
          }}
        />
      </Section>
      <Section titre="Modules métier">
        {entreesModules('drawer', MODULES, navigation)}
      </Section>
      <Section titre="Administration & Outils">{entreesLiens('drawer', LIENS_MENU_PRINCIPAL, navigation)}</Section>
      <Section titre="Session & Affichage">
        {entreeTheme('drawer-theme', theme, onTheme)}
        {entreeVerrouiller('drawer-verrouiller', 'Verrouiller la session', navigation, onVerrouiller)}
      </Section>
    </nav>
  );
}

export function MenuPlus({ navigation, theme, onTheme, onVerrouiller }: ProprietesMenu) {
  return (
    <nav id="drawer-plus" class="kestor-tiroir kestor-tiroir-plus" data-testid="drawer-plus" aria-label="Menu Plus">
      <Section titre="Autres modules">
        {entreesModules('plus', MODULES.slice(MODULES_BARRE_BAS), navigation)}
      </Section>
      <Section titre="Administration & Outils">{entreesLiens('plus', LIENS_MENU_PLUS, navigation)}</Section>
      <Section titre="Affichage & Session">
        {entreeTheme('plus-theme', theme, onTheme)}
        {entreeVerrouiller('plus-verrouiller', 'Verrouiller', navigation, onVerrouiller)}
      </Section>
    </nav>
  );
}
