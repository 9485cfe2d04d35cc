/** Phone bars: the contextual bar under the header and the bottom navigation bar. */
import { MODULES, nomCourtModule } from '../records/catalogue';
import { ECRANS } from './ecrans';
import { Icone } from './Icone';
import { estModuleActif, MODULES_BARRE_BAS, type ProprietesNavigation } from './liens';

export function BarreContextuelle({
  navigation,
  onRetour,
}: {
  navigation: ProprietesNavigation;
  onRetour: () => void;
}) {
  const definition = ECRANS[navigation.ecran];
  return (
    <div class="kestor-barre-contextuelle kestor-no-print" data-testid="barre-contextuelle-ecran">
      <button type="button" class="kestor-bouton-barre" data-testid="btn-retour-contextuel" onClick={onRetour}>
        <Icone nom="chevron-gauche" taille={18} />
        <span>Retour</span>
      </button>
      <span class="kestor-barre-contextuelle-titre">{definition.titreDefaut}</span>
      {definition.afficherBoutonAccueil ? (
        <button
          type="button"
          class="kestor-bouton-barre"
          data-testid="btn-accueil-contextuel"
          onClick={() => {
            navigation.allerEcran('accueil', true);
          }}
        >
          <Icone nom="accueil" taille={18} />
          <span>Accueil</span>
        </button>
      ) : (
        <span class="kestor-barre-contextuelle-vide" aria-hidden="true" />
      )}
    </div>
  );
}

export function BarreNavigationBas({
  navigation,
  masquee,
  menuPlusOuvert,
  onPlus,
}: {
  navigation: ProprietesNavigation;
  masquee: boolean;
  menuPlusOuvert: boolean;
  onPlus: () => void;
}) {
  return (
    <nav
      class={masquee ? 'kestor-barre-bas kestor-bnav-hidden' : 'kestor-barre-bas'}
      data-testid="barre-navigation-bas"
      aria-label="Navigation mobile"
    >
      {MODULES.slice(0, MODULES_BARRE_BAS).map((module) => {
        const actif = estModuleActif(navigation, module.id);
        return (
          <button
            key={module.id}
            type="button"
            class={actif ? 'kestor-entree-bas actif' : 'kestor-entree-bas'}
            data-testid={`btn-nav-${module.id}`}
            aria-current={actif ? 'page' : undefined}
            onClick={() => {
              navigation.allerModule(module.id);
            }}
          >
            <Icone nom={module.icone} taille={18} />
            <span>{nomCourtModule(module)}</span>
          </button>
        );
      })}
      <button
        type="button"
        class="kestor-entree-bas"
        data-testid="btn-nav-plus"
        aria-expanded={menuPlusOuvert}
        aria-controls="drawer-plus"
        onClick={onPlus}
      >
        <Icone nom="bouton-plus" taille={18} />
        <span>Plus</span>
      </button>
    </nav>
  );
}
