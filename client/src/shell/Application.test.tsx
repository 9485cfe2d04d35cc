import { cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/preact';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import type { Contexte } from '../records/contexte';
import { ajouterEntreeJournal } from '../records/journal';
import { chargerExemples, CLE_STRUCTURE } from '../records/store';
import { baseDeTest } from '../records/testBase';
import type { AccesCompte, CompteCadre } from './acces';
import { Application, type ContexteEcranModule } from './Application';
import { EVENEMENT_RETOUR, EVENEMENT_RETOUR_CALENDRIER } from './retour';
import { accesDeTest, compteDeTest, type TraceAcces } from './testAcces';

let ctx: Contexte;

beforeEach(async () => {
  localStorage.clear();
  sessionStorage.clear();
  document.documentElement.setAttribute('data-theme', 'clair');
  ({ ctx } = await baseDeTest());
});
afterEach(() => {
  cleanup();
  document.body.innerHTML = '';
});

/** A module screen stand-in that reports what the real one would. */
function FauxModule({ m }: { m: ContexteEcranModule }) {
  return (
    <section data-testid="faux-module" data-module={m.navigation.moduleActif}>
      <button type="button" onClick={() => { m.onVueChange('formulaire'); m.onDirtyChange(true); }}>
        Saisir
      </button>
      <button type="button" onClick={() => { m.onVueChange('liste'); m.onDirtyChange(false); }}>
        Liste
      </button>
      <button type="button" onClick={() => { m.onEntrainerFormulaire('module3'); }}>
        S'entraîner
      </button>
      <span data-testid="faux-module-formation">{String(m.modeFormation)}</span>
    </section>
  );
}

async function demarrer(
  courant: CompteCadre | null = compteDeTest('proprietaire'),
  options: { verrouille?: boolean; raison?: string; comptes?: CompteCadre[] } = {},
): Promise<{ acces: AccesCompte; trace: TraceAcces }> {
  const { acces, trace } = accesDeTest({ courant, ...options });
  render(
    <Application
      acces={acces}
      ouvrirContexte={() => Promise.resolve(ctx)}
      ecranModule={(m) => <FauxModule m={m} />}
    />,
  );
  await waitFor(() => {
    expect(screen.queryByTestId('ecran-chargement')).toBeNull();
  });
  return { acces, trace };
}

const retour = () => {
  window.dispatchEvent(new Event(EVENEMENT_RETOUR));
};

describe('faces', () => {
  it('montre le chargement, puis le premier démarrage sous l’en-tête réduit, puis le tableau de bord', async () => {
    const { acces } = accesDeTest({});
    render(<Application acces={acces} ouvrirContexte={() => Promise.resolve(ctx)} />);
    expect(screen.getByTestId('ecran-chargement').textContent).toContain('Chargement de KESTOR Plumora...');
    fireEvent.click(await screen.findByTestId('faux-premier-demarrage'));
    expect(screen.queryByTestId('entete-reduit')).toBeNull();
    expect(screen.getByRole('heading', { level: 1 }).textContent).toBe('Tableau de bord — Ferme créée');
  });

  it('en-tête réduit : logo de l’application, logo de l’éditeur et titre', async () => {
    await demarrer(null);
    const entete = screen.getByTestId('entete-reduit');
    expect(within(entete).getByAltText('Logo KESTOR')).toBeTruthy();
    expect(entete.textContent).toBe('KESTOR Plumora');
  });

  it('verrouillé au démarrage : l’écran de verrouillage avec sa raison, puis le déverrouillage', async () => {
    const gerant = compteDeTest('gestionnaire', 'awa');
    const { trace } = await demarrer(compteDeTest('proprietaire'), {
      verrouille: true,
      raison: 'Saisissez votre code PIN à 6 chiffres pour accéder à vos données locales.',
      comptes: [compteDeTest('proprietaire'), gerant],
    });
    expect(screen.getByTestId('entete-reduit')).toBeTruthy();
    expect(screen.getByTestId('raison-verrouillage').textContent).toBe(
      'Saisissez votre code PIN à 6 chiffres pour accéder à vos données locales.',
    );
    expect(trace.auto).toBeNull();
    fireEvent.click(screen.getByText('Déverrouiller awa'));
    expect(screen.getByTestId('accueil')).toBeTruthy();
    expect(screen.getByTestId('sous-titre-accueil').textContent).toContain('Nom awa (Gestionnaire)');
    expect(trace.auto).not.toBeNull();
  });

  it('le cadenas verrouille à la main ; l’auto-verrouillage verrouille avec sa raison', async () => {
    const { trace } = await demarrer();
    fireEvent.click(screen.getByTestId('bouton-menu-mobile'));
    fireEvent.click(screen.getByTestId('bouton-verrouiller'));
    expect(trace.fermetures).toBe(1);
    expect(screen.getByTestId('raison-verrouillage').textContent).toBe('Session verrouillée manuellement.');
    fireEvent.click(screen.getByText('Déverrouiller proprietaire'));
    // Locking closed the menu.
    expect(screen.queryByTestId('drawer-modules')).toBeNull();

    trace.auto?.("Verrouillage automatique après 15 minutes d'inactivité.");
    await waitFor(() => {
      expect(screen.getByTestId('raison-verrouillage').textContent).toBe(
        "Verrouillage automatique après 15 minutes d'inactivité.",
      );
    });
    // The auto-lock removed the marker itself.
    expect(trace.fermetures).toBe(1);
  });

  it('lit le profil stocké par-dessus les valeurs par défaut', async () => {
    await ctx.db.parametres.put({ cle: CLE_STRUCTURE, valeur: { nomOrganisme: 'Élevage du Pool', paysCode: 'SN' } });
    await demarrer();
    expect(screen.getByRole('heading', { level: 1 }).textContent).toBe('Tableau de bord — Élevage du Pool');
    expect(screen.getByTestId('sous-titre-accueil').textContent).toMatch(/^Sénégal · FCFA · Session/);
  });
});

describe('permissions', () => {
  it('un lecteur ne voit ni Paramètres, ni Équipe, ni le journal, ni le bouton paramètres', async () => {
    await demarrer(compteDeTest('lecteur'));
    expect(screen.queryByTestId('bouton-parametres')).toBeNull();
    expect(screen.queryByTestId('nav-equipe')).toBeNull();
    expect(screen.queryByTestId('nav-journal')).toBeNull();
    fireEvent.click(screen.getByTestId('bouton-menu-mobile'));
    const menu = screen.getByTestId('drawer-modules');
    expect(within(menu).queryByText('Paramètres')).toBeNull();
    expect(within(menu).queryByText('Équipe & Wi-Fi')).toBeNull();
    expect(within(menu).queryByText('Journal SHA-256')).toBeNull();
    expect(within(menu).getByText('Aide interactive')).toBeTruthy();
    fireEvent.click(screen.getByTestId('btn-nav-plus'));
    const plus = screen.getByTestId('drawer-plus');
    expect(within(plus).queryByText('Audit SHA-256')).toBeNull();
    expect(screen.queryByTestId('charger-exemples-accueil')).toBeNull();
  });

  it('un gestionnaire lit le journal mais n’atteint ni l’équipe ni les paramètres', async () => {
    await demarrer(compteDeTest('gestionnaire'));
    expect(screen.getByTestId('nav-journal')).toBeTruthy();
    expect(screen.queryByTestId('nav-equipe')).toBeNull();
    expect(screen.queryByTestId('bouton-parametres')).toBeNull();
  });

  it('le propriétaire a tout, et le bouton paramètres mène à l’écran paramètres', async () => {
    await demarrer();
    fireEvent.click(screen.getByTestId('bouton-parametres'));
    expect(screen.getByTestId('ecran-parametres')).toBeTruthy();
    expect(screen.getByTestId('barre-contextuelle-ecran').textContent).toContain('Paramètres');
  });
});

describe('menus et barres', () => {
  it('les deux menus ne sont jamais ouverts ensemble', async () => {
    await demarrer();
    fireEvent.click(screen.getByTestId('bouton-menu-mobile'));
    expect(screen.getByTestId('bouton-menu-mobile').getAttribute('aria-expanded')).toBe('true');
    fireEvent.click(screen.getByTestId('btn-nav-plus'));
    expect(screen.queryByTestId('drawer-modules')).toBeNull();
    expect(screen.getByTestId('drawer-plus')).toBeTruthy();
    fireEvent.click(screen.getByTestId('bouton-menu-mobile'));
    expect(screen.queryByTestId('drawer-plus')).toBeNull();
  });

  it('la barre du bas lit les trois premiers modules puis Plus ; le menu Plus tient les deux autres', async () => {
    await demarrer();
    const bas = screen.getByTestId('barre-navigation-bas');
    expect([...bas.querySelectorAll('button')].map((b) => b.textContent)).toEqual([
      'Ventes & Œufs',
      'Bandes & Ponte',
      'Aliments & Vaccins',
      'Plus',
    ]);
    fireEvent.click(screen.getByTestId('btn-nav-plus'));
    const section = within(screen.getByTestId('drawer-plus')).getByText('Autres modules').parentElement as HTMLElement;
    expect(within(section).getAllByRole('button').map((b) => b.dataset.testid)).toEqual(['plus-module4', 'plus-module5']);
    fireEvent.click(screen.getByTestId('plus-module5'));
    expect(screen.getByTestId('faux-module').dataset.module).toBe('module5');
    expect(screen.getByTestId('nav-module5').className).toContain('actif');
    expect(screen.queryByTestId('drawer-plus')).toBeNull();
  });

  it('marque l’entrée active et le module actif', async () => {
    await demarrer();
    expect(screen.getByTestId('nav-accueil').className).toContain('actif');
    fireEvent.click(screen.getByTestId('btn-nav-module2'));
    expect(screen.getByTestId('btn-nav-module2').className).toContain('actif');
    expect(screen.getByTestId('nav-module2').className).toContain('actif');
    expect(screen.getByTestId('nav-accueil').className).not.toContain('actif');
  });

  it('la barre du bas se masque hors de la liste d’un module et sur les écrans secondaires', async () => {
    await demarrer();
    const bas = screen.getByTestId('barre-navigation-bas');
    expect(bas.className).not.toContain('kestor-bnav-hidden');
    fireEvent.click(screen.getByTestId('nav-module1'));
    fireEvent.click(screen.getByText('Saisir'));
    expect(bas.className).toContain('kestor-bnav-hidden');
    fireEvent.click(screen.getByText('Liste'));
    expect(bas.className).not.toContain('kestor-bnav-hidden');
    fireEvent.click(screen.getByTestId('nav-aide'));
    expect(bas.className).toContain('kestor-bnav-hidden');
  });

  it('la barre contextuelle n’apparaît que sur les écrans secondaires', async () => {
    await demarrer();
    expect(screen.queryByTestId('barre-contextuelle-ecran')).toBeNull();
    fireEvent.click(screen.getByTestId('nav-apropos'));
    expect(screen.getByTestId('barre-contextuelle-ecran').textContent).toBe('RetourÀ proposAccueil');
    fireEvent.click(screen.getByTestId('btn-accueil-contextuel'));
    expect(screen.getByTestId('accueil')).toBeTruthy();
  });

  it('le thème bascule depuis l’en-tête et le menu, et se retient par compte', async () => {
    await demarrer();
    fireEvent.click(screen.getByTestId('bouton-theme'));
    expect(document.documentElement.getAttribute('data-theme')).toBe('sombre');
    expect(localStorage.getItem('kestor-theme-id-proprietaire')).toBe('sombre');
    fireEvent.click(screen.getByTestId('bouton-menu-mobile'));
    expect(screen.getByTestId('drawer-theme').textContent).toBe('Mode clair');
    fireEvent.click(screen.getByTestId('drawer-theme'));
    expect(document.documentElement.getAttribute('data-theme')).toBe('clair');
    expect(screen.queryByTestId('drawer-modules')).toBeNull();
  });

  it('« Masquer menu » replie la barre latérale', async () => {
    await demarrer();
    fireEvent.click(screen.getByText('Masquer menu'));
    expect(screen.getByRole('navigation', { name: 'Navigation principale' }).className).toContain('replie');
    expect(screen.getByText('Afficher menu')).toBeTruthy();
  });
});

describe('Retour', () => {
  it('dépile l’historique puis ne fait plus rien sur accueil', async () => {
    await demarrer();
    fireEvent.click(screen.getByTestId('nav-aide'));
    fireEvent.click(screen.getByTestId('nav-module2'));
    fireEvent.click(screen.getByTestId('nav-apropos'));
    fireEvent.click(screen.getByTestId('btn-retour-contextuel'));
    expect(screen.getByTestId('faux-module').dataset.module).toBe('module2');
    expect(window.__kestorBackHandled).toBe(true);
    fireEvent.click(screen.getByTestId('btn-retour-header'));
    expect(screen.getByTestId('ecran-aide')).toBeTruthy();
    retour();
    await screen.findByTestId('accueil');
    window.__kestorBackHandled = false;
    retour();
    expect(window.__kestorBackHandled).toBe(false);
    expect(screen.getByTestId('accueil')).toBeTruthy();
  });

  it('ferme d’abord un calendrier, puis les menus, avant de changer d’écran', async () => {
    await demarrer();
    fireEvent.click(screen.getByTestId('nav-aide'));
    const calendrier = document.createElement('div');
    calendrier.className = 'kestor-cal-popover';
    document.body.append(calendrier);
    let fermetures = 0;
    const surCalendrier = () => {
      fermetures += 1;
      calendrier.remove();
    };
    window.addEventListener(EVENEMENT_RETOUR_CALENDRIER, surCalendrier);
    fireEvent.click(screen.getByTestId('bouton-menu-mobile'));
    retour();
    window.removeEventListener(EVENEMENT_RETOUR_CALENDRIER, surCalendrier);
    expect(fermetures).toBe(1);
    expect(screen.getByTestId('drawer-modules')).toBeTruthy();
    retour();
    await waitFor(() => {
      expect(screen.queryByTestId('drawer-modules')).toBeNull();
    });
    expect(screen.getByTestId('ecran-aide')).toBeTruthy();
    retour();
    await screen.findByTestId('accueil');
  });
});

describe('protection de saisie', () => {
  it('un formulaire modifié fait demander avant de changer de module ; Retour garde le formulaire', async () => {
    await demarrer();
    fireEvent.click(screen.getByTestId('nav-module1'));
    fireEvent.click(screen.getByText('Saisir'));
    fireEvent.click(screen.getByTestId('bouton-menu-mobile'));
    fireEvent.click(screen.getByTestId('drawer-module2'));
    const dialogue = screen.getByRole('dialog', { name: 'Quitter le formulaire en cours' });
    expect(dialogue.textContent).toContain('Modifications non enregistrées');
    expect(screen.queryByTestId('drawer-modules')).toBeNull();
    retour();
    await waitFor(() => {
      expect(screen.queryByTestId('modal-protection-nav')).toBeNull();
    });
    expect(screen.getByTestId('faux-module').dataset.module).toBe('module1');

    fireEvent.click(screen.getByTestId('nav-module2'));
    fireEvent.click(screen.getByText('Continuer la saisie'));
    expect(screen.getByTestId('faux-module').dataset.module).toBe('module1');

    fireEvent.click(screen.getByTestId('nav-module2'));
    fireEvent.click(screen.getByText('Quitter sans enregistrer'));
    expect(screen.getByTestId('faux-module').dataset.module).toBe('module2');
    expect(screen.getByTestId('barre-navigation-bas').className).not.toContain('kestor-bnav-hidden');
  });
});

describe('données', () => {
  it('charge les exemples : 15 au total, 3 par module, et le bouton disparaît', async () => {
    await demarrer();
    expect(screen.getByTestId('kpi-total-fiches').textContent).toBe('0');
    fireEvent.click(screen.getByTestId('charger-exemples-accueil'));
    // Fifteen writes, each in its own transaction: room for a busy machine.
    await waitFor(
      () => {
        expect(screen.getByTestId('kpi-total-fiches').textContent).toBe('15');
      },
      { timeout: 30_000 },
    );
    expect(screen.getByTestId('compte-module3').textContent).toBe('3');
    expect(screen.queryByTestId('charger-exemples-accueil')).toBeNull();
    const journal = await ctx.db.journal.toArray();
    expect(journal.map((e) => [e.utilisateur, e.action])).toEqual([['proprietaire', 'GENERATION_EXEMPLES']]);
  });

  it('recompte en revenant sur accueil', async () => {
    await demarrer();
    fireEvent.click(screen.getByTestId('nav-aide'));
    await chargerExemples(ctx, 'autre');
    fireEvent.click(screen.getByTestId('nav-accueil'));
    await waitFor(() => {
      expect(screen.getByTestId('kpi-total-fiches').textContent).toBe('15');
    });
  });

  it('le journal charge les 80 entrées les plus récentes et vérifie la chaîne', async () => {
    for (let i = 0; i < 82; i += 1) await ajouterEntreeJournal(ctx, 'proprietaire', 'MAJ_PARAMETRES', 'structure', `n${i}`);
    await demarrer();
    fireEvent.click(screen.getByTestId('nav-journal'));
    const table = await screen.findByTestId('table-journal');
    await waitFor(() => {
      expect(table.querySelectorAll('tbody tr')).toHaveLength(80);
    });
    const premiere = table.querySelector('tbody tr') as HTMLElement;
    const [derniere] = await ctx.db.journal.orderBy('horodatage').reverse().limit(1).toArray();
    if (derniere === undefined) throw new Error('journal vide');
    expect([...premiere.querySelectorAll('td')].map((td) => td.textContent)).toEqual([
      derniere.horodatage.replace('T', ' ').slice(0, 19),
      'proprietaire',
      'MAJ_PARAMETRES',
      'structure',
      derniere.hash_courant.slice(0, 12),
    ]);
    fireEvent.click(screen.getByTestId('btn-verifier-journal'));
    expect((await screen.findByTestId('resultat-journal')).textContent).toBe('Chaîne SHA-256 intacte (82 entrées).');

    const [premiereEntree] = await ctx.db.journal.orderBy('horodatage').limit(1).toArray();
    if (premiereEntree === undefined) throw new Error('journal vide');
    await ctx.db.journal.put({ ...premiereEntree, details: 'falsifié' });
    fireEvent.click(screen.getByTestId('btn-verifier-journal'));
    await waitFor(() => {
      expect(screen.getByTestId('resultat-journal').textContent).toBe("Anomalie détectée à l'index 0.");
    });
  });

  it('le mode formation s’allume depuis un module et s’éteint par la bannière', async () => {
    await demarrer();
    fireEvent.click(screen.getByTestId('nav-module1'));
    fireEvent.click(screen.getByText("S'entraîner"));
    expect(screen.getByTestId('banniere-formation').textContent).toContain('Mode formation — Données fictives isolées');
    expect(screen.getByTestId('faux-module').dataset.module).toBe('module3');
    expect(screen.getByTestId('faux-module-formation').textContent).toBe('true');
    fireEvent.click(screen.getByTestId('nav-aide'));
    expect(screen.getByTestId('banniere-formation')).toBeTruthy();
    fireEvent.click(screen.getByText('Revenir au mode opérationnel'));
    expect(screen.queryByTestId('banniere-formation')).toBeNull();
  });

  it('s’entraîner depuis un formulaire modifié ne pose pas de question et n’ajoute rien à l’historique', async () => {
    await demarrer();
    fireEvent.click(screen.getByTestId('nav-module1'));
    fireEvent.click(screen.getByText('Saisir'));
    fireEvent.click(screen.getByText("S'entraîner"));
    expect(screen.queryByTestId('modal-protection-nav')).toBeNull();
    expect(screen.getByTestId('faux-module').dataset.module).toBe('module3');
    expect(screen.getByTestId('faux-module-formation').textContent).toBe('true');
    // No question either on the next navigation: the form went with the switch.
    fireEvent.click(screen.getByTestId('nav-aide'));
    expect(screen.getByTestId('ecran-aide')).toBeTruthy();
    // Back: aide → module3 → accueil; the practice switch added no entry of its own.
    fireEvent.click(screen.getByTestId('btn-retour-header'));
    expect(screen.getByTestId('faux-module').dataset.module).toBe('module3');
    fireEvent.click(screen.getByTestId('btn-retour-header'));
    expect(screen.getByTestId('accueil')).toBeTruthy();
  });

  it('quitter le mode formation avec un formulaire modifié pose la question', async () => {
    await demarrer();
    fireEvent.click(screen.getByTestId('nav-module1'));
    fireEvent.click(screen.getByText("S'entraîner"));
    fireEvent.click(screen.getByText('Saisir'));
    fireEvent.click(screen.getByText('Revenir au mode opérationnel'));
    expect(screen.getByTestId('modal-protection-nav')).toBeTruthy();
    fireEvent.click(screen.getByTestId('btn-continuer-saisie'));
    expect(screen.getByTestId('faux-module-formation').textContent).toBe('true');
    fireEvent.click(screen.getByText('Revenir au mode opérationnel'));
    fireEvent.click(screen.getByTestId('btn-quitter-sans-enregistrer'));
    expect(screen.queryByTestId('banniere-formation')).toBeNull();
    expect(screen.getByTestId('faux-module-formation').textContent).toBe('false');
  });

  it('l’aide ouvre un module et la formation', async () => {
    await demarrer();
    fireEvent.click(screen.getByTestId('btn-guide-accueil'));
    fireEvent.click(screen.getByTestId('sujet-module4'));
    fireEvent.click(screen.getByTestId('btn-ouvrir-module-aide'));
    expect(screen.getByTestId('faux-module').dataset.module).toBe('module4');
    fireEvent.click(screen.getByTestId('nav-aide'));
    fireEvent.click(screen.getByTestId('btn-ouvrir-formation'));
    // The training screen is loaded on first use.
    expect(await screen.findByTestId('ecran-formation')).toBeTruthy();
  });
});
