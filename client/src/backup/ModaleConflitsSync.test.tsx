import { act, cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/preact';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { EnregistrementModule } from '../records/catalogue';
import type { Contexte } from '../records/contexte';
import { tableModule } from '../records/db';
import { baseDeTest } from '../records/testBase';
import { lireTombstones } from '../records/store';
import type { ConflitSync } from './conflits';
import { useConflitsSync, ZoneConflitsSync, type ConflitsSync, type ResolutionWifi } from './useConflitsSync';

const VENTES = 'ventes_avicoles';
let ctx: Contexte;
let etat: ConflitsSync;
let recomptes: number;

beforeEach(async () => {
  ({ ctx } = await baseDeTest());
  recomptes = 0;
});
afterEach(() => {
  cleanup();
});

function fiche(id: string, version: number, champs: Record<string, unknown>): EnregistrementModule {
  return { id, op_uuid: `op-${id}`, version_enregistrement: version, cree_le: 'c', modifie_le: 'm', est_exemple: false, est_formation: false, ...champs };
}

function conflit(id: string, source: 'paquet' | 'wifi' = 'paquet', table = VENTES): ConflitSync {
  return {
    table,
    id,
    local: fiche(id, 4, { nom_client: 'Marché Total', montant_verse: 100, quantite: 3 }),
    distant: fiche(id, 4, { nom_client: 'Marché Total', montant_verse: 250, quantite: 3 }),
    source,
  };
}

function Banc({ resoudreWifi }: { resoudreWifi?: ResolutionWifi }) {
  etat = useConflitsSync({
    ctx,
    utilisateur: 'gerant',
    resoudreWifi,
    onDonneesModifiees: () => {
      recomptes += 1;
    },
  });
  return <ZoneConflitsSync etat={etat} />;
}

/** The list lives in the hook: items are added as an import would. */
async function ajouter(items: ConflitSync[], resoudreWifi?: ResolutionWifi): Promise<void> {
  render(resoudreWifi === undefined ? <Banc /> : <Banc resoudreWifi={resoudreWifi} />);
  void act(() => {
    etat.ajouter(items);
  });
  await screen.findByTestId('modal-conflits-sync');
}

const titre = () => screen.getByTestId('titre-conflits-sync').textContent;

describe('ModaleConflitsSync', () => {
  it('shows the first conflict: heading with the plural, module and record, both versions, differing rows highlighted', async () => {
    await ajouter([conflit('0123456789abcdef-1'), conflit('b'), conflit('c')]);

    const dialogue = screen.getByRole('dialog', { name: 'Résolution de conflit de synchronisation' });
    expect(titre()).toBe('Conflit de synchronisation (3 restants)');
    expect(dialogue.textContent).toContain(
      "Module : Ventes poulets de chair, alvéoles d'œufs et règlements marchés · Fiche 0123456789ab ·",
    );
    expect(screen.getByTestId('badge-source-conflit').textContent).toBe('Conflit paquet local (.json)');
    const table = screen.getByTestId('table-conflit');
    expect([...table.querySelectorAll('thead th')].map((th) => th.textContent)).toEqual([
      'Champ',
      'Ma version locale (v4)',
      'Version distante / Maître (v4)',
    ]);
    const lignes = [...table.querySelectorAll('tbody tr')];
    expect(lignes.map((l) => [l.getAttribute('data-cle'), l.classList.contains('kestor-conflit-different')])).toEqual([
      ['nom_client', false],
      ['montant_verse', true],
      ['quantite', false],
    ]);
    expect(within(lignes[1] as HTMLElement).getAllByRole('cell').map((c) => c.textContent)).toEqual(['100', '250']);
  });

  it('"Garder ma version locale" on v4 against v4 stores v5, journals it, and moves to the next; "Reporter" empties the list', async () => {
    await tableModule(ctx.db, VENTES).put(conflit('a').local);
    await ajouter([conflit('a'), conflit('b'), conflit('c')]);

    fireEvent.click(screen.getByTestId('conflit-garder-local'));

    await waitFor(() => {
      expect(titre()).toBe('Conflit de synchronisation (2 restants)');
    });
    expect(await tableModule(ctx.db, VENTES).get('a')).toMatchObject({ version_enregistrement: 5, montant_verse: 100 });
    const entrees = await ctx.db.journal.toArray();
    expect(entrees.map((e) => [e.action, e.cible, e.details, e.utilisateur])).toEqual([
      ['CONFLIT_RESOLU_LOCAL', `${VENTES}:a`, 'version=5', 'gerant'],
    ]);
    expect(recomptes).toBe(1);
    expect(screen.getByTestId('table-conflit').closest('[role="dialog"]')?.textContent).toContain('Fiche b');

    fireEvent.click(screen.getByTestId('conflit-reporter'));
    await waitFor(() => {
      expect(screen.queryByTestId('modal-conflits-sync')).toBeNull();
    });
    expect(await ctx.db.journal.count()).toBe(1);
    expect(await tableModule(ctx.db, VENTES).count()).toBe(1);
  });

  it('one conflict: no plural; "Prendre la version distante" closes the dialog and shows the outcome', async () => {
    await ajouter([conflit('0123456789abcdef')]);
    expect(titre()).toBe('Conflit de synchronisation (1 restant)');

    fireEvent.click(screen.getByTestId('conflit-prendre-distant'));

    await waitFor(() => {
      expect(screen.queryByTestId('modal-conflits-sync')).toBeNull();
    });
    expect(screen.getByTestId('message-sync').textContent).toContain(
      'Conflit résolu sur 0123456789 (version distante appliquée).',
    );
    expect(await tableModule(ctx.db, VENTES).get('0123456789abcdef')).toMatchObject({ version_enregistrement: 5, montant_verse: 250 });
  });

  it('a failed write keeps the conflict first with its buttons enabled again', async () => {
    vi.spyOn(tableModule(ctx.db, VENTES), 'put').mockRejectedValue(new Error('Stockage plein'));
    await ajouter([conflit('a'), conflit('b')]);

    fireEvent.click(screen.getByTestId('conflit-garder-local'));

    expect(await screen.findByTestId('erreur-conflit')).toBeTruthy();
    expect(titre()).toBe('Conflit de synchronisation (2 restants)');
    expect(screen.getByRole('dialog').textContent).toContain('Fiche a');
    for (const id of ['conflit-garder-local', 'conflit-prendre-distant', 'conflit-reporter']) {
      expect(screen.getByTestId<HTMLButtonElement>(id).disabled).toBe(false);
    }
    expect(await ctx.db.journal.count()).toBe(0);
  });

  it('a LAN conflict goes to the collaborator side, with every button disabled while it runs', async () => {
    let terminer: (message: string) => void = () => undefined;
    const wifi = vi.fn<ResolutionWifi>(
      () =>
        new Promise((resolve) => {
          terminer = resolve;
        }),
    );
    await ajouter([conflit('a', 'wifi', 'table_inconnue')], wifi);
    expect(screen.getByTestId('badge-source-conflit').textContent).toBe('Conflit Wi-Fi (HTTP 409)');
    expect(screen.getByRole('dialog').textContent).toContain('Module : table_inconnue · Fiche a');

    fireEvent.click(screen.getByTestId('conflit-garder-local'));
    for (const id of ['conflit-garder-local', 'conflit-prendre-distant', 'conflit-reporter']) {
      expect(screen.getByTestId<HTMLButtonElement>(id).disabled).toBe(true);
    }
    expect(wifi).toHaveBeenCalledWith(expect.objectContaining({ id: 'a', source: 'wifi' }), 'local');
    terminer('Version locale renvoyée au propriétaire.');
    await waitFor(() => {
      expect(screen.queryByTestId('modal-conflits-sync')).toBeNull();
    });
    expect(await ctx.db.journal.count()).toBe(0);
  });
  it('a package imported through the frame queues its conflicts behind those already waiting and recounts', async () => {
    await tableModule(ctx.db, VENTES).put(conflit('du-paquet').local);
    await ajouter([conflit('deja-la')]);
    const paquet = JSON.stringify({ version_format: 1, tables: { [VENTES]: [conflit('du-paquet').distant, fiche('nouveau', 1, {})] }, tombstones: [] });

    let resultat = '';
    await act(async () => {
      resultat = (await etat.importer(paquet)).message;
    });

    expect(resultat).toBe('Synchronisation : 1 ajouté(s), 0 mis à jour, 0 supprimé(s), 1 conflit(s) à arbitrer.');
    expect(titre()).toBe('Conflit de synchronisation (2 restants)');
    expect(screen.getByRole('dialog').textContent).toContain('Fiche deja-la');
    expect(recomptes).toBe(1);
  });
});

describe('ModaleConflitsSync, a deletion against a later edit', () => {
  // 20/11/2026 at 10:05 in the test's local time zone, whatever it is.
  const SUPPRIME = new Date(2026, 10, 20, 10, 5).toISOString();
  const local = fiche('0123456789abcdef', 3, { nom_client: 'Marché Total', montant_verse: 100 });
  const suppression = (source: 'paquet' | 'wifi'): ConflitSync => ({
    table: VENTES,
    id: local.id,
    local,
    distant: local,
    source,
    suppression: { table: VENTES, id: local.id, deleted_at: SUPPRIME, deleted_by: 'awa', auteur: 'Awa Diop' },
  });

  it('shows the local version against who deleted it and when, with its own choices', async () => {
    await ajouter([suppression('wifi'), conflit('b')]);

    expect(titre()).toBe('Conflit de synchronisation (2 restants)');
    expect(screen.getByTestId('conflit-suppression').textContent).toBe(
      "Version distante : supprimée sur l'autre appareil le 20/11/2026 à 10:05, par Awa Diop.",
    );
    expect(screen.getByTestId('badge-source-conflit').textContent).toBe('Suppression Wi-Fi (collaborateur)');
    const table = screen.getByTestId('table-conflit');
    expect([...table.querySelectorAll('thead th')].map((th) => th.textContent)).toEqual(['Champ', 'Ma version locale (v3)']);
    expect([...table.querySelectorAll('tbody tr')].map((l) => [...l.children].map((c) => c.textContent))).toEqual([
      ['Client / Marché', 'Marché Total'],
      ['Montant reçu', '100'],
    ]);
    expect(screen.getByTestId('conflit-prendre-distant').textContent).toBe('Accepter la suppression');
    expect(screen.getByTestId('conflit-garder-local').textContent).toBe('Garder ma version');
  });

  it.each([
    ['conflit-garder-local', 'Conflit résolu sur 0123456789 (version locale conservée).', 4],
    ['conflit-prendre-distant', 'Conflit résolu sur 0123456789 (suppression acceptée).', null],
  ] as const)('%s writes its outcome and closes the dialog', async (bouton, message, version) => {
    await tableModule(ctx.db, VENTES).put(local);
    await ajouter([suppression('paquet')]);
    expect(screen.getByTestId('badge-source-conflit').textContent).toBe('Conflit paquet local (.json)');

    fireEvent.click(screen.getByTestId(bouton));

    expect((await screen.findByTestId('message-sync')).textContent).toContain(message);
    expect(screen.queryByTestId('modal-conflits-sync')).toBeNull();
    expect((await tableModule(ctx.db, VENTES).get(local.id))?.version_enregistrement ?? null).toBe(version);
    expect((await lireTombstones(ctx)).map((t) => t.deleted_by)).toEqual(version === null ? ['awa'] : []);
    expect(recomptes).toBe(1);
  });
});
