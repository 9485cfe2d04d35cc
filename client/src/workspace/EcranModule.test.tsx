import { act, cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/preact';
import { IDBKeyRange } from 'fake-indexeddb';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { base64VersOctets } from '../host/base64';
import { installerHote, retirerHote } from '../host/testHote';
import { moduleParId, type DefinitionModule, type EnregistrementModule } from '../records/catalogue';
import { creerContexte, type Contexte } from '../records/contexte';
import { ouvrirBase } from '../records/db';
import { profilDefaut } from '../records/profil';
import { chargerExemples, lireTable, sauverEnregistrement } from '../records/store';
import { baseDeTest } from '../records/testBase';
import type { EnvoyerMutation } from './donnees';
import { EcranModule, type ProprietesEcranModule } from './EcranModule';
import { oublierMemoires } from './memoire';

const NBSP = '\u00a0';

function module(id: string): DefinitionModule {
  const m = moduleParId(id);
  if (!m) throw new Error(id);
  return m;
}

let ctx: Contexte;
let fabrique: IDBFactory;

beforeEach(async () => {
  ({ ctx, fabrique } = await baseDeTest());
  oublierMemoires();
  localStorage.clear();
});

afterEach(() => {
  cleanup();
  retirerHote();
});

function monter(props: Partial<ProprietesEcranModule> = {}) {
  const rappels = {
    onDirtyChange: vi.fn<(m: boolean) => void>(),
    onVueChange: vi.fn<(v: string, t: string) => void>(),
    onDonneesModifiees: vi.fn<() => void>(),
  };
  const complet: ProprietesEcranModule = {
    config: module('module1'),
    ctx,
    utilisateur: 'proprio',
    role: 'proprietaire',
    devise: 'FCFA',
    structure: { ...profilDefaut(), nomOrganisme: 'Ferme Avicole du Pool' },
    modeFormation: false,
    ...rappels,
    ...props,
  };
  const vue = render(<EcranModule {...complet} />);
  const rerender = (p: Partial<ProprietesEcranModule>) => {
    vue.rerender(<EcranModule {...complet} {...p} />);
  };
  return { ...rappels, rerender };
}

// A save reloads the list after its journal entry: room for a busy machine.
const liste = (id = 'module1') => screen.findByTestId(`liste-${id}`, {}, { timeout: 30_000 });
const message = () => screen.getByTestId('message-info-module').textContent;
// Record rows only: the header and the totals row are rows too.
const lignes = (id = 'module1') =>
  within(screen.getByTestId(`liste-${id}`))
    .getAllByRole('row')
    .filter((r) => r.hasAttribute('data-id'));
const champ = (cle: string) => screen.getByTestId<HTMLInputElement>(`champ-${cle}`);

function nieme<T>(liste: readonly T[], i: number): T {
  const e = liste[i];
  if (e === undefined) throw new Error(`élément ${i} absent`);
  return e;
}

function remplir(valeurs: Record<string, string>) {
  for (const [cle, valeur] of Object.entries(valeurs)) fireEvent.input(champ(cle), { target: { value: valeur } });
}

describe('list', () => {
  it('shows the examples with counts, indicators, badges and money cells', async () => {
    await chargerExemples(ctx, 'proprio');
    monter();
    await liste();
    expect(screen.getByTestId('compte-module1').textContent).toBe('3 éléments (exemples)');
    expect(screen.getByTestId('indicateur-module1-0').textContent).toBe(`Chiffre d'affaires avicole541${NBSP}500 FCFA`);
    // Sorted by sale date, newest first; the example badge leads the first column.
    expect(lignes().map((l) => l.querySelectorAll('td')[1]?.textContent)).toEqual([
      'EXEMPLEPMR-VT-001',
      'EXEMPLEPMR-VT-002',
      'EXEMPLEPMR-VT-003',
    ]);
    const cellule = lignes()[1]?.querySelectorAll('td')[6];
    expect([cellule?.textContent, cellule?.getAttribute('data-align-h')]).toEqual([`41${NBSP}500 FCFA`, 'right']);
    expect(cellule?.classList.contains('kestor-ws-a-right')).toBe(true);
  });

  it('searches without accents, filters, and offers to clear both', async () => {
    await chargerExemples(ctx, 'proprio');
    monter({ config: module('module3') });
    await liste('module3');
    fireEvent.input(screen.getByTestId('recherche-module3'), { target: { value: 'ENRICHIE' } });
    expect(lignes('module3')).toHaveLength(1);
    fireEvent.change(screen.getByTestId('filtre-module3'), { target: { value: 'Rupture' } });
    expect(screen.queryByTestId('liste-module3')).toBeNull();
    expect(screen.getByText('Aucun résultat ne correspond à votre recherche ou à vos filtres.')).toBeTruthy();
    fireEvent.click(screen.getByText('Effacer les filtres'));
    expect(lignes('module3')).toHaveLength(3);
    expect(screen.getByTestId<HTMLSelectElement>('filtre-module3').value).toBe('TOUS');
  });

  it('counts only real records in the indicators once there is one', async () => {
    await chargerExemples(ctx, 'proprio');
    await sauverEnregistrement(ctx, 'ventes_avicoles', { numero_bon: 'R1', quantite: 2, prix_unitaire: 1000, montant_verse: 0 }, 'proprio');
    monter();
    await liste();
    expect(screen.getByTestId('compte-module1').textContent).toBe('4 éléments');
    expect(screen.getByTestId('indicateur-module1-3').textContent).toBe('Total bons de vente1');
  });

  it('remembers search and sort when the module is opened again', async () => {
    await chargerExemples(ctx, 'proprio');
    monter();
    await liste();
    fireEvent.click(screen.getByTestId('trier-numero_bon'));
    fireEvent.click(screen.getByTestId('trier-numero_bon'));
    fireEvent.input(screen.getByTestId('recherche-module1'), { target: { value: 'PMR' } });
    cleanup();
    monter();
    await liste();
    expect(screen.getByTestId<HTMLInputElement>('recherche-module1').value).toBe('PMR');
    expect(screen.getByTestId('trier-numero_bon').textContent).toBe('N° bon livraison [Z-A]');
  });

  it('draws the list in its first render when the table is in memory, and reads it when it changed', async () => {
    await chargerExemples(ctx, 'proprio');
    await lireTable(ctx, 'ventes_avicoles');
    monter();
    // No await: the rows are there before any read could have answered.
    expect(lignes()).toHaveLength(3);
    cleanup();
    await sauverEnregistrement(ctx, 'ventes_avicoles', { numero_bon: 'R1' }, 'proprio');
    monter();
    expect(screen.getByText('Chargement des données locales...')).toBeTruthy();
    await waitFor(() => {
      expect(screen.getByTestId('compte-module1').textContent).toBe('4 éléments');
    });
  });

  it('shows records that another part of the page saves while the list is open', async () => {
    await chargerExemples(ctx, 'proprio');
    monter();
    await liste();
    // As the dashboard's example button or a restore would: through the record store, not through this screen.
    await sauverEnregistrement(ctx, 'ventes_avicoles', { numero_bon: 'AILLEURS-1' }, 'proprio');
    await waitFor(() => {
      expect(screen.getByTestId('compte-module1').textContent).toBe('4 éléments');
    });
  });

  it('shows on reopening a record saved elsewhere while the module was closed', async () => {
    await chargerExemples(ctx, 'proprio');
    monter();
    await liste();
    expect(screen.getByTestId('compte-module1').textContent).toBe('3 éléments (exemples)');
    cleanup();
    // Another connection to the same database writes, as other code of the app would.
    const ailleurs = creerContexte(await ouvrirBase({ indexedDB: fabrique, IDBKeyRange }));
    await sauverEnregistrement(ailleurs, 'ventes_avicoles', { numero_bon: 'AILLEURS-1' }, 'proprio');
    monter();
    await liste();
    expect(screen.getByTestId('compte-module1').textContent).toBe('4 éléments');
    expect(screen.getByText('AILLEURS-1')).toBeTruthy();
  });

  it('offers the first record on an empty module, and nothing to a reader', async () => {
    monter();
    expect(await screen.findByText('Créer le premier élément')).toBeTruthy();
    cleanup();
    monter({ role: 'lecteur' });
    expect(await screen.findByText(/^Aucun élément enregistré dans Ventes/)).toBeTruthy();
    expect(screen.queryByText('Créer le premier élément')).toBeNull();
  });
});

describe('roles', () => {
  it('shows a reader no write control and says the list is read-only', async () => {
    await chargerExemples(ctx, 'proprio');
    monter({ role: 'lecteur' });
    await liste();
    expect(screen.getByTestId('compte-module1').textContent).toBe('3 éléments (exemples) · Lecture seule');
    for (const id of ['ajouter-module1', 'csv-import-module1', 'modifier-ligne-module1']) expect(screen.queryByTestId(id)).toBeNull();
    fireEvent.click(nieme(screen.getAllByRole('checkbox'), 1));
    expect(screen.queryByTestId('btn-supprimer-selection')).toBeNull();
    fireEvent.click(nieme(screen.getAllByText('Ouvrir'), 0));
    expect(screen.queryByTestId('supprimer-fiche-module1')).toBeNull();
    expect(screen.queryByTestId('modifier-fiche-module1')).toBeNull();
  });

  it('refuses actions when the role changed while the screen was open', async () => {
    await chargerExemples(ctx, 'proprio');
    const { rerender } = monter({ role: 'gestionnaire' });
    await liste();
    fireEvent.click(nieme(screen.getAllByText('Ouvrir'), 0));
    fireEvent.click(screen.getByTestId('supprimer-fiche-module1'));
    rerender({ role: 'operateur' });
    fireEvent.click(screen.getByTestId('confirmer-suppression'));
    expect(message()).toContain("Votre rôle ne permet pas la suppression d'enregistrements.");
    fireEvent.click(screen.getByTestId('modifier-fiche-module1'));
    rerender({ role: 'lecteur' });
    fireEvent.click(screen.getByTestId('bouton-enregistrer'));
    expect(message()).toContain('Rôle Lecteur : enregistrement refusé (lecture seule).');
    expect((await lireTable(ctx, 'ventes_avicoles')).map((e) => e.version_enregistrement)).toEqual([1, 1, 1]);
  });
});

describe('record form', () => {
  it('opens a new sale with its defaults and keeps a draft through "Abandonner"', async () => {
    const { onDirtyChange, onVueChange } = monter();
    fireEvent.click(await screen.findByTestId('ajouter-module1'));
    expect(champ('numero_bon').value).toMatch(/^PMR-VT-\d{4}$/);
    expect([champ('date_vente').value, champ('date_livraison').value]).toEqual(['28/11/2026', '28/11/2026']);
    expect(screen.getByTestId<HTMLSelectElement>('champ-categorie_vente').value).toBe('Poulets de chair vifs');
    expect([champ('nom_client').value, champ('quantite').value]).toEqual(['', '']);
    expect(champ('montant_total').value).toBe('0 FCFA');
    expect(onVueChange).toHaveBeenLastCalledWith('formulaire', 'Nouveau — Vente avicole');

    fireEvent.input(champ('nom_client'), { target: { value: 'Awa' } });
    fireEvent.input(champ('quantite'), { target: { value: '10' } });
    fireEvent.input(champ('prix_unitaire'), { target: { value: '4 200' } });
    expect(champ('montant_total').value).toBe(`42${NBSP}000 FCFA`);
    expect(onDirtyChange).toHaveBeenLastCalledWith(true);
    expect(JSON.parse(localStorage.getItem('kestor-draft-module1-op') ?? '{}')).toMatchObject({ nom_client: 'Awa', quantite: 10 });

    fireEvent.click(screen.getByTestId('btn-annuler-formulaire'));
    expect(screen.getByTestId('modal-protection-saisie')).toBeTruthy();
    fireEvent.click(screen.getByTestId('btn-abandonner-saisie'));
    await screen.findByTestId('vide-module1');
    expect(onDirtyChange).toHaveBeenLastCalledWith(false);
    fireEvent.click(screen.getByTestId('ajouter-module1'));
    expect(champ('nom_client').value).toBe('Awa');
    expect(champ('montant_total').value).toBe(`42${NBSP}000 FCFA`);
  });

  it('shows errors under their fields and writes nothing', async () => {
    monter();
    fireEvent.click(await screen.findByTestId('ajouter-module1'));
    fireEvent.input(champ('quantite'), { target: { value: '-5' } });
    fireEvent.input(champ('date_vente'), { target: { value: '31042026' } });
    fireEvent.click(screen.getByTestId('bouton-enregistrer'));
    expect(screen.getByTestId('erreur-quantite').textContent).toBe('Le champ « Quantité vendue » ne peut pas être négatif.');
    expect(screen.getByTestId('erreur-nom_client').textContent).toBe('Le champ « Client / Marché » est obligatoire.');
    expect(screen.getByTestId('erreur-date-date_vente').textContent).toBe("La date 31/04/2026 n'existe pas dans le calendrier.");
    await act(() => Promise.resolve());
    expect(await lireTable(ctx, 'ventes_avicoles')).toEqual([]);
  });

  it('saves a new record, forgets the draft and reports to the frame', async () => {
    const { onDonneesModifiees } = monter();
    fireEvent.click(await screen.findByTestId('ajouter-module1'));
    remplir({ nom_client: 'Awa', quantite: '3', prix_unitaire: '1000', montant_verse: '0' });
    fireEvent.click(screen.getByTestId('bouton-enregistrer'));
    await liste();
    expect(message()).toContain('Enregistrement créé avec succès.');
    expect(onDonneesModifiees).toHaveBeenCalledOnce();
    expect(localStorage.getItem('kestor-draft-module1-op')).toBeNull();
    const [stocke] = await lireTable(ctx, 'ventes_avicoles');
    expect(stocke).toMatchObject({ nom_client: 'Awa', montant_total: 3000, reste_a_payer: 3000, est_exemple: false, version_enregistrement: 1 });
  });

  it('never proposes a code used in the module, with a clock that stands still', async () => {
    // The test clock never moves: every code it gives ends in 0000.
    await sauverEnregistrement(ctx, 'ventes_avicoles', { numero_bon: 'PMR-VT-0000', nom_client: 'Déjà là' }, 'proprio');
    await sauverEnregistrement(ctx, 'ventes_avicoles', { numero_bon: 'PMR-VT-0001', nom_client: 'Essai' }, 'proprio', true);
    monter();
    await liste();
    fireEvent.click(screen.getByTestId('ajouter-module1'));
    // 0000 is on the list, 0001 on a training record of the same module.
    expect(champ('numero_bon').value).toBe('PMR-VT-0002');
    remplir({ nom_client: 'Awa', quantite: '1', prix_unitaire: '1', montant_verse: '1' });
    // A record that arrives while the form is open (a collaborator's change pulled over the Wi-Fi) takes the proposed code.
    await sauverEnregistrement(ctx, 'ventes_avicoles', { numero_bon: 'PMR-VT-0002', nom_client: 'Arrivé' }, 'collab');
    fireEvent.click(screen.getByTestId('bouton-enregistrer'));
    await waitFor(() => {
      expect(message()).toContain('Enregistrement créé avec succès.');
    });
    const codes = (await lireTable(ctx, 'ventes_avicoles')).map((e) => `${String(e.numero_bon)} ${String(e.nom_client)}`).sort();
    expect(codes).toEqual(['PMR-VT-0000 Déjà là', 'PMR-VT-0001 Essai', 'PMR-VT-0002 Arrivé', 'PMR-VT-0003 Awa']);

    // A code the user typed is his to keep.
    fireEvent.click(await screen.findByTestId('ajouter-module1'));
    expect(champ('numero_bon').value).toBe('PMR-VT-0004');
    remplir({ numero_bon: 'PMR-VT-0000', nom_client: 'Ben', quantite: '1', prix_unitaire: '1', montant_verse: '1' });
    fireEvent.click(screen.getByTestId('bouton-enregistrer'));
    await waitFor(async () => {
      expect((await lireTable(ctx, 'ventes_avicoles')).filter((e) => e.numero_bon === 'PMR-VT-0000')).toHaveLength(2);
    });
  });

  it('saves a cash operation whose entry or exit is left empty, as 0', async () => {
    const { onDonneesModifiees } = monter({ config: module('module5') });
    fireEvent.click(await screen.findByTestId('ajouter-module5'));
    remplir({ libelle_operation: 'Achat 10 sacs provende', montant_sortie: '215 000' });
    fireEvent.click(screen.getByTestId('bouton-enregistrer'));
    await liste('module5');
    expect(screen.queryByTestId('erreur-montant_entree')).toBeNull();
    expect(onDonneesModifiees).toHaveBeenCalledOnce();
    const [stocke] = await lireTable(ctx, 'caisse_avicole');
    expect(stocke).toMatchObject({ montant_entree: 0, montant_sortie: 215000 });
    // The indicators read the stored zero: no receipts, the exit as charges, a negative profit.
    expect(screen.getByTestId('indicateur-module5-2').textContent).toBe(`Bénéfice net ferme-215${NBSP}000 FCFA`);
  });

  it('turns an edited example into a regular record, version 2', async () => {
    await chargerExemples(ctx, 'proprio');
    const { onVueChange } = monter();
    await liste();
    fireEvent.click(nieme(screen.getAllByTestId('modifier-ligne-module1'), 0));
    expect(screen.getByText('Mettre à jour')).toBeTruthy();
    fireEvent.input(champ('quantite'), { target: { value: '61' } });
    fireEvent.click(screen.getByTestId('bouton-enregistrer'));
    // While the list reloads the form stays an edit, busy: a second press cannot save it again as a new record.
    await waitFor(() => {
      expect(message()).toContain('Modifications enregistrées.');
    });
    expect(screen.queryByText('Enregistrer — Vente avicole')).toBeNull();
    await liste();
    const stocke = (await lireTable(ctx, 'ventes_avicoles')).find((e) => e.id === 'ex-module1-1');
    expect(stocke).toMatchObject({ est_exemple: false, version_enregistrement: 2, quantite: 61, montant_total: 256200 });
    expect((await lireTable(ctx, 'ventes_avicoles')).length).toBe(3);
    expect(onVueChange.mock.calls.map(([vue, titre]) => `${vue}|${titre}`)).toEqual([
      "liste|Ventes poulets de chair, alvéoles d'œufs et règlements marchés",
      'formulaire|Modifier — Vente avicole',
      "liste|Ventes poulets de chair, alvéoles d'œufs et règlements marchés",
    ]);
  });

  it('keeps training drafts apart and saves training records', async () => {
    const entrainer = vi.fn();
    monter({ onEntrainerFormulaire: entrainer });
    fireEvent.click(await screen.findByTestId('ajouter-module1'));
    fireEvent.click(screen.getByText("S'entraîner sur ce formulaire"));
    expect(entrainer).toHaveBeenCalledWith('module1');
    cleanup();
    monter({ modeFormation: true, onEntrainerFormulaire: entrainer });
    fireEvent.click(await screen.findByTestId('ajouter-module1'));
    expect(screen.queryByText("S'entraîner sur ce formulaire")).toBeNull();
    remplir({ nom_client: 'Essai', quantite: '1', prix_unitaire: '1', montant_verse: '1' });
    expect(localStorage.getItem('kestor-draft-module1-form')).not.toBeNull();
    fireEvent.click(screen.getByTestId('bouton-enregistrer'));
    await liste();
    expect((await lireTable(ctx, 'ventes_avicoles'))[0]).toMatchObject({ nom_client: 'Essai', est_formation: true });
  });
});

describe('back requests', () => {
  const retour = () => {
    const e = new Event('kestor-back-module', { cancelable: true });
    void act(() => {
      window.dispatchEvent(e);
    });
    return e.defaultPrevented;
  };

  it('closes the innermost thing first and lets the frame go when nothing is open', async () => {
    await chargerExemples(ctx, 'proprio');
    monter();
    await liste();
    expect(retour()).toBe(false);
    fireEvent.click(nieme(screen.getAllByTestId('modifier-ligne-module1'), 0));
    fireEvent.input(champ('nom_client'), { target: { value: 'Changé' } });
    expect(retour()).toBe(true);
    expect(screen.getByTestId('modal-protection-saisie')).toBeTruthy();
    expect(retour()).toBe(true);
    expect(screen.queryByTestId('modal-protection-saisie')).toBeNull();
    expect(champ('nom_client').value).toBe('Changé');
    fireEvent.click(screen.getByTestId('btn-retour-vue-module'));
    fireEvent.click(screen.getByTestId('btn-abandonner-saisie'));
    await liste();
    fireEvent.click(nieme(screen.getAllByRole('checkbox'), 1));
    fireEvent.click(screen.getByTestId('btn-supprimer-selection'));
    expect(retour()).toBe(true);
    expect(screen.queryByTestId('modal-suppression')).toBeNull();
    fireEvent.click(nieme(screen.getAllByText('Ouvrir'), 0));
    expect(retour()).toBe(true);
    expect(screen.getByTestId('liste-module1')).toBeTruthy();
  });
});

describe('delete', () => {
  it('asks, deletes the selection and reports it', async () => {
    await chargerExemples(ctx, 'proprio');
    const { onDonneesModifiees } = monter();
    await liste();
    fireEvent.click(screen.getByTestId('cocher-tout'));
    fireEvent.click(screen.getByText('Supprimer (3)'));
    const dialogue = screen.getByRole('dialog', { name: 'Confirmer la suppression' });
    expect(dialogue.textContent).toContain(
      "Voulez-vous supprimer définitivement 3 élément(s) sélectionné(s) ? Cette opération est enregistrée dans le journal d'audit SHA-256.",
    );
    fireEvent.click(screen.getByTestId('confirmer-suppression'));
    await screen.findByText('Créer le premier élément');
    await waitFor(() => {
      expect(message()).toContain('3 élément(s) supprimé(s) définitivement.');
    });
    expect(screen.queryByTestId('barre-selection-module1')).toBeNull();
    expect(onDonneesModifiees).toHaveBeenCalledOnce();
  });

  it('closes the question on Escape and gives the focus back', async () => {
    await chargerExemples(ctx, 'proprio');
    monter();
    await liste();
    fireEvent.click(nieme(screen.getAllByText('Ouvrir'), 0));
    const bouton = screen.getByTestId('supprimer-fiche-module1');
    bouton.focus();
    fireEvent.click(bouton);
    const dialogue = screen.getByRole('dialog', { name: 'Confirmer la suppression' });
    expect(document.activeElement?.textContent).toBe('Annuler');
    fireEvent.keyDown(dialogue, { key: 'Escape' });
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(document.activeElement).toBe(bouton);
    expect(await lireTable(ctx, 'ventes_avicoles')).toHaveLength(3);
  });

  it("deletes the open record from its detail view and returns to the list", async () => {
    await chargerExemples(ctx, 'proprio');
    monter();
    await liste();
    fireEvent.click(nieme(screen.getAllByText('Ouvrir'), 1));
    expect(screen.getByTestId('fiche-module1').querySelector('h2')?.textContent).toBe('Fiche Vente avicole — PMR-VT-002');
    fireEvent.click(screen.getByTestId('supprimer-fiche-module1'));
    expect(screen.getByRole('dialog').textContent).toContain('cette fiche (Vente avicole)');
    fireEvent.click(screen.getByTestId('confirmer-suppression'));
    await waitFor(() => {
      expect(lignes()).toHaveLength(2);
    });
  });
});

describe('CSV and WhatsApp through the host', () => {
  it('exports the visible list and says where it went', async () => {
    await chargerExemples(ctx, 'proprio');
    const hote = installerHote(() => Promise.resolve('/home/a/Documents/KESTOR Plumora/module1-28-11-2026.csv'));
    monter();
    await liste();
    fireEvent.input(screen.getByTestId('recherche-module1'), { target: { value: 'flambeau' } });
    fireEvent.click(screen.getByTestId('csv-export-module1'));
    await waitFor(() => {
      expect(message()).toContain('1 ligne(s) CSV exportée(s). Fichier enregistré dans : /home/a/Documents/KESTOR Plumora/module1-28-11-2026.csv');
    });
    const args = hote.mock.calls[0]?.[1] as { nomFichier: string; contenuBase64: string; ouvrirApres: boolean };
    expect([args.nomFichier, args.ouvrirApres]).toEqual(['module1-28-11-2026.csv', false]);
    const texte = new TextDecoder().decode(base64VersOctets(args.contenuBase64));
    expect(texte.split('\r\n')).toHaveLength(2);
    expect(texte).toContain('PMR-VT-003;');
  });

  it('imports after a preview, without the duplicates on demand, takes the import back, and refuses a file without data', async () => {
    await sauverEnregistrement(ctx, 'ventes_avicoles', { numero_bon: 'A-1' }, 'proprio');
    const { onDonneesModifiees } = monter();
    await liste();
    const input = await screen.findByTestId<HTMLInputElement>('csv-import-module1');
    const donner = (texte: string) => {
      Object.defineProperty(input, 'files', { value: [new File([texte], 'ventes.csv', { type: 'text/csv' })], configurable: true });
      fireEvent.change(input);
    };
    donner('numero_bon,quantite,prix_unitaire\nA-1,2,"1 500"\nA-2,abc,12,5\nA-3,1,1\n');
    const apercu = await screen.findByTestId('modal-apercu-import');
    expect(within(apercu).getByTestId('apercu-import-lignes').textContent).toBe('3 ligne(s) à importer');
    expect(within(apercu).getByTestId('apercu-import-problemes').textContent).toBe('1 ligne(s) avec des problèmes');
    expect(within(apercu).getByTestId('apercu-import-doublons').textContent).toBe('1 doublon(s) probable(s)');
    expect(within(apercu).getByTestId('apercu-import-table-problemes').textContent).toContain('3quantite« abc » n’est pas un nombre : 0 sera enregistré.');
    // Nothing is written before the user chooses.
    expect(await lireTable(ctx, 'ventes_avicoles')).toHaveLength(1);
    // A second file while the preview is open is ignored.
    donner('numero_bon\nZ-9\n');
    fireEvent.click(within(apercu).getByTestId('btn-importer-sans-doublons'));
    expect(screen.queryByTestId('modal-apercu-import')).toBeNull();
    await waitFor(() => {
      expect(message()).toContain('2 ligne(s) importée(s) depuis le fichier CSV. 1 doublon(s) écarté(s).');
    });
    expect(input.disabled).toBe(false);
    expect(onDonneesModifiees).toHaveBeenCalledOnce();
    const stockes = await lireTable(ctx, 'ventes_avicoles');
    expect(stockes.map((e) => [e.numero_bon, e.quantite, e.prix_unitaire, e.date_vente]).sort()).toEqual([
      ['A-1', undefined, undefined, undefined],
      ['A-2', 0, 12, '28/11/2026'],
      ['A-3', 1, 1, '28/11/2026'],
    ]);

    fireEvent.click(await screen.findByTestId('btn-annuler-import'));
    fireEvent.click(within(screen.getByTestId('modal-annuler-import')).getByTestId('confirmer-annuler-import'));
    await waitFor(() => {
      expect(message()).toContain('2 enregistrement(s) du dernier import supprimé(s).');
    });
    expect((await lireTable(ctx, 'ventes_avicoles')).map((e) => e.numero_bon)).toEqual(['A-1']);
    expect(screen.queryByTestId('barre-dernier-import')).toBeNull();

    fireEvent.click(screen.getByText('Fermer'));
    donner('numero_bon;quantite\r\n');
    await waitFor(() => {
      expect(message()).toContain('Le fichier CSV ne contient aucune donnée à importer.');
    });
    donner('numero_bon;observations\n"ouvert;1\n');
    await waitFor(() => {
      expect(message()).toContain("Impossible de lire ce fichier CSV. Vérifiez l'encodage UTF-8 et les colonnes.");
    });
  });

  it('no longer offers to take back an import once one of its records was edited', async () => {
    monter();
    await screen.findByTestId('vide-module1');
    const input = await screen.findByTestId<HTMLInputElement>('csv-import-module1');
    Object.defineProperty(input, 'files', { value: [new File(['numero_bon\nA-1\nA-2'], 'v.csv')], configurable: true });
    fireEvent.change(input);
    fireEvent.click(await screen.findByTestId('btn-importer-tout'));
    await screen.findByTestId('barre-dernier-import');
    // Kept for the life of the page: the module opened again still offers it.
    cleanup();
    monter();
    await liste();
    expect(screen.getByTestId('barre-dernier-import').textContent).toContain('Dernier import : 2 enregistrement(s) créé(s).');
    const [premier] = await lireTable(ctx, 'ventes_avicoles');
    if (premier === undefined) throw new Error('import attendu');
    await sauverEnregistrement(ctx, 'ventes_avicoles', { id: premier.id, nom_client: 'Awa' }, 'proprio');
    cleanup();
    monter();
    await liste();
    expect(screen.queryByTestId('barre-dernier-import')).toBeNull();
  });

  it('opens a stored row whose id is not text and whose reference is empty', async () => {
    // Rows restored from elsewhere are stored as they come.
    await ctx.db.table('ventes_avicoles').add({ id: 1234567890, nom_client: 'Awa', version_enregistrement: 1, est_formation: false });
    monter();
    await liste();
    fireEvent.click(screen.getByText('Ouvrir'));
    expect(screen.getByRole('heading', { level: 2 }).textContent).toBe('Fiche Vente avicole — 12345678');
  });

  it('shares a record summary on WhatsApp', async () => {
    await chargerExemples(ctx, 'proprio');
    const hote = installerHote(() => Promise.resolve(null));
    monter();
    await liste();
    fireEvent.click(nieme(screen.getAllByText('Ouvrir'), 1));
    fireEvent.click(screen.getByText('WhatsApp'));
    await waitFor(() => {
      expect(message()).toContain('WhatsApp ouvert avec le récapitulatif de la fiche.');
    });
    const url = (hote.mock.calls[0]?.[1] as { url: string }).url;
    const texte = decodeURIComponent(url.slice(url.indexOf('?text=') + 6));
    expect(texte.split('\n').slice(0, 3)).toEqual(['*Ferme Avicole du Pool — Vente avicole*', '- N° bon livraison : PMR-VT-002', '- Date vente : 27/11/2026']);
    expect(texte).toContain(`- Solde à payer : 41${NBSP}500 FCFA`);
    expect(texte).toContain('- Quantité vendue : 45');
  });
});

describe('collaborator device', () => {
  const tables = (enregistrements: EnregistrementModule[]) => ({ ventes_avicoles: enregistrements });
  const distant = {
    ...module('module1').exemples[0],
    id: 'd1',
    numero_bon: 'D-1',
    version_enregistrement: 4,
    modifie_le: '2026-11-01T00:00:00.000Z',
    est_exemple: false,
  } as unknown as EnregistrementModule;

  it('shows the snapshot and sends edits as mutations; a conflict closes the form', async () => {
    const mutation = vi.fn<EnvoyerMutation>(() => Promise.resolve({ ok: false, conflit: true }));
    monter({ tablesExternes: tables([distant]), onMutationExterne: mutation, role: 'operateur' });
    await liste();
    expect(lignes()).toHaveLength(1);
    fireEvent.click(screen.getByTestId('modifier-ligne-module1'));
    fireEvent.input(champ('quantite'), { target: { value: '61' } });
    fireEvent.click(screen.getByTestId('bouton-enregistrer'));
    await liste();
    expect(message()).toContain('Conflit détecté : choisissez la version dans la fenêtre de résolution.');
    expect(mutation.mock.calls[0]?.[0]).toMatchObject({ type: 'upsert', base_version: 4, record: { id: 'd1', version_enregistrement: 5 } });
    expect(await lireTable(ctx, 'ventes_avicoles')).toEqual([]);
  });

  it('keeps the delete question until a running deletion ends', async () => {
    let repondre: (r: { ok: boolean }) => void = () => undefined;
    const mutation = vi.fn<EnvoyerMutation>(() => new Promise((r) => (repondre = r)));
    monter({ tablesExternes: tables([distant]), onMutationExterne: mutation, role: 'gestionnaire' });
    await liste();
    fireEvent.click(screen.getByText('Ouvrir'));
    fireEvent.click(screen.getByTestId('supprimer-fiche-module1'));
    fireEvent.click(screen.getByTestId('confirmer-suppression'));
    const dialogue = screen.getByRole('dialog', { name: 'Confirmer la suppression' });
    fireEvent.keyDown(dialogue, { key: 'Escape' });
    fireEvent.click(within(dialogue).getByText('Annuler'));
    expect(screen.getByRole('dialog', { name: 'Confirmer la suppression' })).toBe(dialogue);
    expect(within(dialogue).getByText('Annuler').closest('button')?.disabled).toBe(true);
    repondre({ ok: true });
    await waitFor(() => {
      expect(screen.queryByRole('dialog')).toBeNull();
    });
    expect(message()).toContain('1 élément(s) supprimé(s) définitivement.');
  });

  it('follows the snapshot when it changes', async () => {
    const { rerender } = monter({ tablesExternes: tables([distant]) });
    await liste();
    rerender({ tablesExternes: tables([distant, { ...distant, id: 'd2', numero_bon: 'D-2' }]) });
    await waitFor(() => {
      expect(lignes()).toHaveLength(2);
    });
  });
});
