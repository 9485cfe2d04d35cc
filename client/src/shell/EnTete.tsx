/** The working frame's header, and the reduced header of the faces before it. */
import type { Ref } from 'preact';
import { IDENTITE } from '../records/catalogue';
import type { NomEcran } from './ecrans';
import { Icone } from './Icone';
import { LOGO_EDITEUR } from './imagesEditeur';
import type { Theme } from './theme';

function LogoEditeur({ alt }: { alt: string }) {
  return (
    <span class="kestor-logo-editeur kestor-desktop-only">
      <img src={LOGO_EDITEUR} alt={alt} height={28} />
    </span>
  );
}

/** Header of the faces before the frame: join, first-start and lock screens. */
export function EnTeteReduit() {
  return (
    <header class="kestor-entete kestor-entete-reduit" data-testid="entete-reduit">
      <div class="kestor-entete-gauche">
        <img class="kestor-logo-app" src="./favicon.svg" alt={`Logo ${IDENTITE.nom}`} width={32} height={32} />
        <LogoEditeur alt="Logo KESTOR" />
        <span class="kestor-titre-app">{IDENTITE.nom}</span>
      </div>
    </header>
  );
}

export interface ProprietesEnTete {
  ecran: NomEcran;
  theme: Theme;
  menuOuvert: boolean;
  barreRepliee: boolean;
  /** Settings button: the account may manage settings and this is not a collaborator's device. */
  boutonParametres: boolean;
  modeCollaborateur: boolean;
  identifiant: string;
  refTitre: Ref<HTMLSpanElement>;
  onRetour: () => void;
  onMenu: () => void;
  onBarre: () => void;
  onTheme: () => void;
  onParametres: () => void;
  onVerrouiller: () => void;
}

export function EnTete(p: ProprietesEnTete) {
  return (
    <header class="kestor-entete" data-testid="entete">
      <div class="kestor-entete-gauche">
        {p.ecran !== 'accueil' && (
          <button
            type="button"
            class="kestor-bouton-entete kestor-tablet-only"
            data-testid="btn-retour-header"
            aria-label="Retour"
            onClick={p.onRetour}
          >
            <Icone nom="chevron-gauche" />
          </button>
        )}
        <button
          type="button"
          class="kestor-bouton-entete kestor-bouton-menu kestor-mobile-tablet-only"
          data-testid="bouton-menu-mobile"
          aria-label="Menu principal"
          aria-expanded={p.menuOuvert}
          aria-controls="drawer-modules"
          onClick={p.onMenu}
        >
          <Icone nom="menu" />
          <span class="kestor-bouton-menu-texte">Modules</span>
        </button>
        <button
          type="button"
          class="kestor-bouton-entete kestor-bouton-barre-laterale kestor-desktop-only"
          data-testid="btn-basculer-barre"
          aria-pressed={p.barreRepliee}
          onClick={p.onBarre}
        >
          <Icone nom="menu" taille={18} />
          <span>{p.barreRepliee ? 'Afficher menu' : 'Masquer menu'}</span>
        </button>
        <img
          class="kestor-logo-app"
          src="./favicon.svg"
          data-testid="logo-app-hdr"
          alt={`Logo HDR ${IDENTITE.nom}`}
          width={32}
          height={32}
        />
        <LogoEditeur alt="Logo officiel KESTOR" />
        <span class="kestor-titre-app" data-testid="titre-app-header" ref={p.refTitre}>
          {IDENTITE.nom}
        </span>
      </div>
      <div class="kestor-entete-droite">
        <button
          type="button"
          class="kestor-bouton-entete kestor-hide-phone"
          data-testid="bouton-theme"
          aria-label="Changer de thème"
          onClick={p.onTheme}
        >
          <Icone nom={p.theme === 'clair' ? 'mode-sombre' : 'mode-clair'} />
        </button>
        {p.boutonParametres && (
          <button
            type="button"
            class="kestor-bouton-entete kestor-hide-phone"
            data-testid="bouton-parametres"
            aria-label="Paramètres"
            onClick={p.onParametres}
          >
            <Icone nom="parametres" />
          </button>
        )}
        <button
          type="button"
          class="kestor-bouton-entete kestor-bouton-verrou"
          data-testid="bouton-verrouiller"
          aria-label={p.modeCollaborateur ? 'Déconnecter la session Wi-Fi' : 'Verrouiller la session'}
          title={p.modeCollaborateur ? `Déconnexion (${p.identifiant})` : `Verrouiller (${p.identifiant})`}
          onClick={p.onVerrouiller}
        >
          <Icone nom="cadenas" />
        </button>
      </div>
    </header>
  );
}
