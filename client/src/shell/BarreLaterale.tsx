/** Side bar: a rail on tablets, a labelled column on desktops (collapsible there). */
import { MODULES, nomCourtModule } from '../records/catalogue';
import { Icone } from './Icone';
import { estEcranActif, estModuleActif, LIENS_BARRE_LATERALE, liensPermis, type ProprietesNavigation } from './liens';

interface ProprietesEntreeBarre {
  testid: string;
  icone: string;
  actif: boolean;
  titre?: string;
  onClick: () => void;
  /** Label on desktop widths. */
  libelle: string;
  /** Label on narrower widths, when it differs. */
  libelleCourt?: string;
}

function EntreeBarre({ testid, icone, actif, titre, onClick, libelle, libelleCourt }: ProprietesEntreeBarre) {
  return (
    <button
      type="button"
      class={actif ? 'kestor-entree-barre actif' : 'kestor-entree-barre'}
      data-testid={testid}
      title={titre}
      aria-current={actif ? 'page' : undefined}
      onClick={onClick}
    >
      <Icone nom={icone} taille={18} />
      {libelleCourt === undefined ? (
        <span class="kestor-entree-barre-libelle">{libelle}</span>
      ) : (
        <>
          <span class="kestor-entree-barre-libelle kestor-desktop-only">{libelle}</span>
          <span class="kestor-entree-barre-libelle kestor-mobile-tablet-only">{libelleCourt}</span>
        </>
      )}
    </button>
  );
}

export function BarreLaterale({ navigation, repliee }: { navigation: ProprietesNavigation; repliee: boolean }) {
  return (
    <nav class={repliee ? 'kestor-barre-laterale replie' : 'kestor-barre-laterale'} aria-label="Navigation principale">
      <EntreeBarre
        testid="nav-accueil"
        icone="accueil"
        libelle="Accueil"
        actif={estEcranActif(navigation, 'accueil')}
        onClick={() => {
          navigation.allerEcran('accueil', true);
        }}
      />
      {MODULES.map((module) => (
        <EntreeBarre
          key={module.id}
          testid={`nav-${module.id}`}
          icone={module.icone}
          titre={module.nom}
          libelle={module.nom}
          libelleCourt={nomCourtModule(module)}
          actif={estModuleActif(navigation, module.id)}
          onClick={() => {
            navigation.allerModule(module.id);
          }}
        />
      ))}
      {liensPermis(LIENS_BARRE_LATERALE, navigation).map((lien) => (
        <EntreeBarre
          key={lien.ecran}
          testid={`nav-${lien.ecran}`}
          icone={lien.icone}
          libelle={lien.libelle}
          actif={estEcranActif(navigation, lien.ecran)}
          onClick={() => {
            navigation.allerEcran(lien.ecran);
          }}
        />
      ))}
    </nav>
  );
}
