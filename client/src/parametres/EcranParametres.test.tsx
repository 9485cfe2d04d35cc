import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/preact';
import { useState } from 'preact/hooks';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { Contexte } from '../records/contexte';
import { profilDefaut, type ProfilOrganisation } from '../records/profil';
import { CLE_STRUCTURE } from '../records/store';
import { baseDeTest } from '../records/testBase';
import type { FinSauvegarde } from '../backup/DialogueSauvegarde';
import { CLE_DERNIERE_SAUVEGARDE } from '../backup/sauvegardeSuivi';
import type { ReglagesFormulaire } from '../shell/disposition';
import { EcranParametres, type ProprietesEcranParametres } from './EcranParametres';

let ctx: Contexte;
let profilEnUsage: ProfilOrganisation;
let appels: { reglages: ReglagesFormulaire[]; exports: FinSauvegarde[]; restaurations: Uint8Array[]; recomptes: number };
let preparer: ReturnType<typeof vi.fn<(f: Blob) => Promise<string>>>;

const PNG = 'data:image/png;base64,iVBORw0KGgo=';

beforeEach(async () => {
  ({ ctx } = await baseDeTest());
  localStorage.clear();
  appels = { reglages: [], exports: [], restaurations: [], recomptes: 0 };
  preparer = vi.fn(() => Promise.resolve(PNG));
});
afterEach(() => {
  cleanup();
});

function Banc({ initial }: { initial: ProfilOrganisation }) {
  const [profil, setProfil] = useState(initial);
  const [reglages, setReglages] = useState<ReglagesFormulaire>({ hauteurChampPx: 44, espacementLibellePx: 8 });
  profilEnUsage = profil;
  const props: ProprietesEcranParametres = {
    ctx,
    profil,
    utilisateur: 'gerant',
    reglages,
    onProfil: setProfil,
    onReglages: (r) => {
      appels.reglages.push(r);
      setReglages(r);
    },
    onExporterSauvegarde: (onTermine) => {
      appels.exports.push(onTermine);
    },
    onRestaurerSauvegarde: (fichier) => {
      appels.restaurations.push(fichier);
    },
    onDonneesModifiees: () => {
      appels.recomptes += 1;
    },
    preparerImage: preparer,
  };
  return <EcranParametres {...props} />;
}

function monter(initial: ProfilOrganisation = { ...profilDefaut(), nomOrganisme: 'Ferme du Pool' }) {
  render(<Banc initial={initial} />);
}

const message = () => screen.queryByTestId('message-parametres')?.querySelector('span')?.textContent ?? null;

async function journal(): Promise<string[]> {
  return (await ctx.db.journal.orderBy('horodatage').toArray()).map((e) => `${e.utilisateur} ${e.action} ${e.cible} ${e.details}`);
}

async function stocke(): Promise<Record<string, unknown> | undefined> {
  return (await ctx.db.parametres.get(CLE_STRUCTURE))?.valeur as Record<string, unknown> | undefined;
}

describe('identity card', () => {
  it('keystrokes change the profile in use at once; only the button stores and journals it', async () => {
    monter();
    fireEvent.input(screen.getByTestId('param-nom-org'), { target: { value: 'Élevage Bonne Ponte' } });
    expect(profilEnUsage.nomOrganisme).toBe('Élevage Bonne Ponte');
    expect(await stocke()).toBeUndefined();

    fireEvent.click(screen.getByTestId('btn-sauver-structure'));

    await waitFor(() => {
      expect(message()).toBe('Identité et préférences documentaires enregistrées.');
    });
    expect(await stocke()).toMatchObject({ nomOrganisme: 'Élevage Bonne Ponte' });
    expect(await journal()).toEqual(['gerant MAJ_PARAMETRES structure Élevage Bonne Ponte']);
  });

  it.each([
    ['SN', 'FCFA', 'Sénégal\nDevise : FCFA (XOF)'],
    ['CD', 'CDF', 'République démocratique du Congo\nDevise : CDF (CDF)'],
  ])('choosing %s sets the currency and replaces the header text', (code, devise, mentions) => {
    monter();
    fireEvent.input(screen.getByTestId('param-mentions'), { target: { value: 'Texte tapé avant' } });
    const choix = screen.getByTestId<HTMLSelectElement>('param-pays');
    expect([...choix.options].find((o) => o.value === 'SN')?.textContent).toBe('Sénégal — +221 (FCFA)');
    fireEvent.change(choix, { target: { value: code } });
    expect(profilEnUsage).toMatchObject({ paysCode: code, devise, mentionsDroite: mentions });
    expect(screen.getByTestId<HTMLTextAreaElement>('param-mentions').value).toBe(mentions);
  });

  it('a failed write shows a failure, never the saved message', async () => {
    monter();
    vi.spyOn(ctx.db.parametres, 'put').mockRejectedValue(new Error('Stockage plein'));
    fireEvent.click(screen.getByTestId('case-apposerCachet'));
    await waitFor(() => {
      expect(message()).toBe("Échec de l'enregistrement du profil : Stockage plein");
    });
    expect(screen.getByTestId('message-parametres').classList.contains('kestor-message-erreur')).toBe(true);
    expect(profilEnUsage.apposerCachet).toBe(false);
    expect(await journal()).toEqual([]);
  });
});

describe('images card', () => {
  it('an imported image is stored with its flag on; the same file can be chosen again', async () => {
    monter();
    const choix = screen.getByTestId<HTMLInputElement>('input-importer-logo');
    const fichier = new File(['x'], 'logo.webp', { type: 'image/webp' });
    for (const tour of [1, 2]) {
      fireEvent.change(choix, { target: { files: [fichier] } });
      await waitFor(async () => {
        expect(await journal()).toHaveLength(tour);
      });
      expect(choix.value).toBe('');
    }
    expect(preparer).toHaveBeenCalledTimes(2);
    expect(message()).toBe('Visuel importé et activé pour vos documents A4.');
    expect(await stocke()).toMatchObject({ logoDataUrl: PNG, afficherLogo: true });
    expect(screen.getByTestId('apercu-logo').querySelector('img')?.getAttribute('src')).toBe(PNG);
  });

  it('an image that cannot be read leaves the profile unchanged', async () => {
    preparer.mockRejectedValue(new Error('image illisible'));
    monter();
    fireEvent.change(screen.getByTestId('input-importer-cachet'), { target: { files: [new File(['x'], 'c.png')] } });
    await waitFor(() => {
      expect(message()).toBe('Impossible de charger ce fichier image.');
    });
    expect(profilEnUsage.cachetDataUrl).toBeUndefined();
    expect(await journal()).toEqual([]);
  });

  it('each check box saves at once with one journal entry; the image stays when unchecked; "Retour au manuscrit"', async () => {
    monter({ ...profilDefaut(), signatureDataUrl: PNG, cachetDataUrl: PNG, apposerSignature: true, apposerCachet: true });
    fireEvent.click(screen.getByTestId('case-apposerSignature'));
    await waitFor(async () => {
      expect(await journal()).toHaveLength(1);
    });
    expect(await stocke()).toMatchObject({ apposerSignature: false, signatureDataUrl: PNG });
    fireEvent.click(screen.getByTestId('case-apposerSignature'));
    await waitFor(async () => {
      expect(await journal()).toHaveLength(2);
    });
    expect(profilEnUsage.apposerSignature).toBe(true);
    fireEvent.click(screen.getByTestId('case-afficherLogo'));
    await waitFor(async () => {
      expect(await journal()).toHaveLength(3);
    });

    fireEvent.click(screen.getByTestId('btn-retour-manuscrit'));
    await waitFor(() => {
      expect(message()).toBe(
        'Retour au manuscrit activé : vos documents laissent un espace libre pour signature manuelle.',
      );
    });
    expect(await stocke()).toMatchObject({ apposerSignature: false, apposerCachet: false, signatureDataUrl: PNG, cachetDataUrl: PNG });
    expect(await journal()).toHaveLength(4);
  });
});

describe('orientation card', () => {
  it('stores a choice at once with its message; the reset brings back the recommendations', () => {
    monter();
    const carte = screen.getByTestId('bloc-orientation-parametres');
    expect(carte.querySelector('h2')?.textContent).toBe('Orientation par défaut des impressions et exports PDF');
    expect(screen.getByTestId('param-orientation-liste-landscape').getAttribute('aria-checked')).toBe('true');

    fireEvent.click(screen.getByTestId('param-orientation-liste-portrait'));
    expect(message()).toBe('Orientation des états récapitulatifs enregistrée : Portrait.');
    expect(JSON.parse(localStorage.getItem('kestor-doc-orientation-v1') ?? '{}')).toMatchObject({ liste: 'portrait', derniere: 'portrait' });
    fireEvent.click(screen.getByTestId('param-orientation-fiche-landscape'));
    expect(message()).toBe('Orientation des fiches individuelles enregistrée : Paysage.');
    fireEvent.click(screen.getByTestId('param-orientation-vierge-portrait'));
    expect(message()).toBe('Orientation des fiches vierges enregistrée : Portrait.');

    fireEvent.click(screen.getByTestId('btn-reset-orientation'));
    expect(message()).toBe('Orientations recommandées rétablies (Portrait pour fiches, Paysage pour états et fiches vierges).');
    expect(localStorage.getItem('kestor-doc-orientation-v1')).toBeNull();
    expect(screen.getByTestId('param-orientation-liste-landscape').getAttribute('aria-checked')).toBe('true');
  });
});

describe('backup card', () => {
  it('comes first, says when this device last made a backup and where to keep the file', () => {
    localStorage.setItem(CLE_DERNIERE_SAUVEGARDE, new Date(2026, 11, 2, 7, 30).toISOString());
    monter();
    const cartes = [...screen.getByTestId('ecran-parametres').querySelectorAll('section')];
    expect(cartes[0]?.getAttribute('data-testid')).toBe('carte-sauvegarde');
    expect(cartes[0]?.querySelector('h2')?.textContent).toBe('Sauvegarde');
    expect(screen.getByTestId('derniere-sauvegarde').textContent).toBe('Dernière sauvegarde : 02/12/2026 à 07:30');
    expect(screen.getByTestId('conseil-sauvegarde').textContent).toContain('sur une clé USB ou un téléphone');
    expect(screen.getByTestId('carte-affichage').querySelector('h2')?.textContent).toBe('Affichage des formulaires et exemples');
  });

  it('buttons open the dialog; a chosen file is read whole and the choice emptied; a reported success shows the new date', async () => {
    monter();
    expect(screen.getByTestId('derniere-sauvegarde').textContent).toBe('Dernière sauvegarde : aucune sur cet appareil');
    fireEvent.click(screen.getByTestId('btn-exporter-sauvegarde'));
    expect(appels.exports).toHaveLength(1);
    // The dialog stamps the device before it reports the success.
    localStorage.setItem(CLE_DERNIERE_SAUVEGARDE, new Date(2026, 11, 14, 11, 15).toISOString());
    void act(() => {
      appels.exports[0]?.('Sauvegarde chiffrée AES-256-GCM créée. Fichier enregistré dans : /tmp/x', false);
    });
    expect(screen.getByTestId('derniere-sauvegarde').textContent).toBe('Dernière sauvegarde : 14/12/2026 à 11:15');
    expect(message()).toBe('Sauvegarde chiffrée AES-256-GCM créée. Fichier enregistré dans : /tmp/x');

    const choix = screen.getByTestId<HTMLInputElement>('input-restaurer-sauvegarde');
    expect(choix.getAttribute('accept')).toBe('application/json,.json');
    fireEvent.change(choix, { target: { files: [new File(['{"sel":[1]}'], 'pmr-sauvegarde-1.kestor.json')] } });
    await waitFor(() => {
      expect(appels.restaurations).toHaveLength(1);
    });
    expect(new TextDecoder().decode(appels.restaurations[0])).toBe('{"sel":[1]}');
    expect(choix.value).toBe('');
  });
});

describe('display and data card', () => {
  it('sliders apply at once; the reset gives the desktop defaults', () => {
    monter();
    fireEvent.input(screen.getByTestId('slider-hauteur-champs'), { target: { value: '52' } });
    fireEvent.input(screen.getByTestId('slider-espacement-libelle'), { target: { value: '12' } });
    expect(appels.reglages.at(-1)).toEqual({ hauteurChampPx: 52, espacementLibellePx: 12 });
    expect(screen.getByTestId('carte-affichage').textContent).toContain('Hauteur (52 px)');
    expect(screen.getByTestId('carte-affichage').textContent).toContain('Écart libellé (12 px)');
    expect(screen.getByTestId<HTMLInputElement>('apercu-reglages-form').querySelector('input')?.value).toBe(
      'Saisie confortable 16 px — hauteur et espacement appliqués',
    );
    fireEvent.click(screen.getByText('Rétablir les valeurs par défaut'));
    expect(appels.reglages.at(-1)).toEqual({ hauteurChampPx: 44, espacementLibellePx: 8 });
  });

  it('examples: created and cleared with their counts, then recounted', async () => {
    monter();
    fireEvent.click(screen.getByTestId('btn-generer-exemples'));
    await waitFor(() => {
      expect(message()).toBe('15 exemples créés.');
    });
    fireEvent.click(screen.getByTestId('btn-effacer-exemples'));
    await waitFor(() => {
      expect(message()).toBe('15 exemples supprimés (vos fiches réelles sont préservées).');
    });
    expect(appels.recomptes).toBe(2);
    fireEvent.click(screen.getByText('Fermer'));
    expect(screen.queryByTestId('message-parametres')).toBeNull();
  });
});
