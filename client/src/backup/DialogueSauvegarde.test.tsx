import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/preact';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { Contexte } from '../records/contexte';
import { tableModule } from '../records/db';
import { profilDefaut } from '../records/profil';
import { installerHote, retirerHote } from '../host/testHote';
import { baseDeTest } from '../records/testBase';
import type { ResultatRestaurationSauvegarde } from './sauvegarde';
import { CLE_DERNIERE_SAUVEGARDE } from './sauvegardeSuivi';
import { enveloppeNode, hoteQuiGarde, octetsDe, vidage } from './testSauvegarde';
import { useSauvegarde, ZoneSauvegarde, type EtatSauvegarde } from './useSauvegarde';

let ctx: Contexte;
let etat: EtatSauvegarde;
let messages: string[];
let restaures: ResultatRestaurationSauvegarde[];

beforeEach(async () => {
  ({ ctx } = await baseDeTest());
  localStorage.clear();
  messages = [];
  restaures = [];
});
afterEach(() => {
  cleanup();
  retirerHote();
  vi.restoreAllMocks();
});

function Banc() {
  etat = useSauvegarde();
  return (
    <ZoneSauvegarde
      etat={etat}
      ctx={ctx}
      profil={{ ...profilDefaut(), nomOrganisme: 'Ferme du test' }}
      utilisateur="gerant"
      onRestaure={(r) => restaures.push(r)}
    />
  );
}

function ouvrir(mode: 'export' | 'restauration', fichier = new Uint8Array(0)) {
  render(<Banc />);
  void act(() => {
    const noter = (m: string, echec: boolean) => messages.push(echec ? `[échec] ${m}` : m);
    if (mode === 'export') etat.ouvrirExport(noter);
    else etat.ouvrirRestauration(fichier, noter);
  });
}

function saisir(phrase: string, confirmation?: string) {
  fireEvent.input(screen.getByTestId('input-phrase-sauvegarde'), { target: { value: phrase } });
  if (confirmation !== undefined) {
    fireEvent.input(screen.getByTestId('input-phrase-sauvegarde-confirmation'), { target: { value: confirmation } });
  }
}

const soumettre = () => fireEvent.submit(screen.getByTestId('modal-sauvegarde'));
const erreur = () => screen.queryByTestId('erreur-sauvegarde')?.textContent ?? null;
const dialogue = () => screen.queryByTestId('modal-sauvegarde');

describe('backup dialog: export', () => {
  it('texts; too short, then two different phrases, are refused before any work; the outcome stays in the dialog', async () => {
    const { fichiers } = hoteQuiGarde();
    ouvrir('export');
    const boite = screen.getByRole('dialog', { name: 'Sauvegarde chiffrée AES-256-GCM' });
    expect(boite.querySelector('h2')?.textContent).toBe('Exporter une sauvegarde chiffrée');
    expect(boite.textContent).toContain(
      'Chiffrement local AES-256-GCM (PBKDF2 600 000 itérations). Conservez soigneusement cette phrase secrète.',
    );
    expect(screen.getByLabelText('Phrase secrète *').getAttribute('placeholder')).toBe('6 caractères minimum');
    expect(screen.getByLabelText('Répéter la phrase secrète *').getAttribute('type')).toBe('password');
    expect(screen.getByTestId('confirmer-sauvegarde').textContent).toBe('Chiffrer et enregistrer');

    for (const [phrase, confirmation, message] of [
      ['12345', '12345', 'La phrase secrète doit contenir au moins 6 caractères.'],
      ['poulailler-2026', 'poulailler-2062', 'Les deux phrases secrètes ne sont pas identiques : saisissez la même phrase deux fois.'],
      ['poulailler-2026', '', 'Les deux phrases secrètes ne sont pas identiques : saisissez la même phrase deux fois.'],
    ] as const) {
      saisir(phrase, confirmation);
      soumettre();
      expect(erreur()).toBe(message);
    }
    // Nothing was written, and no backup is counted (the single file below proves no refused try wrote one later).
    expect(fichiers).toHaveLength(0);
    expect(localStorage.getItem(CLE_DERNIERE_SAUVEGARDE)).toBeNull();
    // The same phrase with its accent typed decomposed is the same phrase.
    saisir('Poulailler été', 'Poulailler e\u0301te\u0301');
    expect(erreur()).toBeNull();

    soumettre();
    const resultat = await screen.findByTestId('resultat-sauvegarde', {}, { timeout: 30_000 });
    expect(fichiers).toHaveLength(1);
    const attendu = `Sauvegarde chiffrée AES-256-GCM créée. Fichier enregistré dans : /home/test/Documents/KESTOR Plumora/${fichiers[0]?.nom ?? ''}`;
    expect(resultat.textContent).toContain(attendu);
    expect(screen.getByTestId('conseil-resultat-sauvegarde').textContent).toMatch(/clé USB ou un téléphone/);
    expect(messages).toEqual([attendu]);
    // The stamp is the moment the records were read, on the store's clock.
    expect(localStorage.getItem(CLE_DERNIERE_SAUVEGARDE)).toBe(new Date(ctx.maintenant()).toISOString());
    expect(document.activeElement).toBe(screen.getByTestId('fermer-sauvegarde'));
    fireEvent.click(screen.getByTestId('fermer-sauvegarde'));
    expect(dialogue()).toBeNull();
  });

  it('a failed save is shown in the dialog as a failure, keeps the phrases for a retry and leaves the last backup as it was', async () => {
    localStorage.setItem(CLE_DERNIERE_SAUVEGARDE, '2026-11-01T08:00:00.000Z');
    installerHote(() => Promise.reject(new Error('Écriture fichier impossible : disque plein')));
    ouvrir('export');
    saisir('phrase-longue', 'phrase-longue');
    soumettre();
    const echec = "Échec d'enregistrement Windows : Écriture fichier impossible : disque plein";
    await waitFor(
      () => {
        expect(erreur()).toBe(echec);
      },
      { timeout: 30_000 },
    );
    expect(screen.getByTestId('erreur-sauvegarde').getAttribute('role')).toBe('alert');
    expect(messages).toEqual([`[échec] ${echec}`]);
    expect(screen.queryByTestId('resultat-sauvegarde')).toBeNull();
    expect(screen.getByTestId<HTMLInputElement>('input-phrase-sauvegarde-confirmation').value).toBe('phrase-longue');
    expect(screen.getByTestId<HTMLButtonElement>('confirmer-sauvegarde').disabled).toBe(false);
    expect(localStorage.getItem(CLE_DERNIERE_SAUVEGARDE)).toBe('2026-11-01T08:00:00.000Z');
  });
});

/** A backup made by Node's crypto, exported at 09:05 local time on 1 December 2026. */
const EXPORTE_LE = new Date(2026, 11, 1, 9, 5).toISOString();

function fichierNode(payload: Record<string, unknown>, phrase = 'phrase-ok'): Uint8Array<ArrayBuffer> {
  return octetsDe(JSON.stringify(enveloppeNode({ application: 'com.kestor.plumora_app', exporte_le: EXPORTE_LE, ...payload }, phrase, 1000)));
}

/** Three sales and one flock record on this device now. */
async function peupler(): Promise<void> {
  await tableModule(ctx.db, 'ventes_avicoles').bulkPut([{ id: 'v1' }, { id: 'v2' }, { id: 'v3' }] as never);
  await tableModule(ctx.db, 'bandes_poulailler').put({ id: 'b1' } as never);
}

async function jusquALaConfirmation(fichier: Uint8Array<ArrayBuffer>): Promise<void> {
  ouvrir('restauration', fichier);
  saisir('phrase-ok');
  soumettre();
  await screen.findByTestId('apercu-restauration', {}, { timeout: 30_000 });
}

describe('backup dialog: restore', () => {
  const FICHIER = { structure: { nomOrganisme: 'Restaurée' }, ventes_avicoles: [{ id: 'a' }, { id: 'b' }], caisse_avicole: [] };

  it('a wrong passphrase keeps the dialog open with the generic error and changes nothing', async () => {
    await peupler();
    const avant = await vidage(ctx);
    ouvrir('restauration', fichierNode(FICHIER, 'la-bonne-phrase'));
    expect(screen.getByRole('dialog').querySelector('h2')?.textContent).toBe('Restaurer une sauvegarde chiffrée');
    expect(screen.getByTestId('confirmer-sauvegarde').textContent).toBe('Déchiffrer et restaurer');
    expect(screen.queryByTestId('input-phrase-sauvegarde-confirmation')).toBeNull();

    saisir('la-mauvaise-phrase');
    soumettre();
    await waitFor(
      () => {
        expect(erreur()).toBe('Phrase secrète incorrecte ou fichier de sauvegarde invalide.');
      },
      { timeout: 30_000 },
    );
    expect(screen.queryByTestId('apercu-restauration')).toBeNull();
    expect(screen.getByTestId<HTMLButtonElement>('confirmer-sauvegarde').disabled).toBe(false);
    expect(await vidage(ctx)).toEqual(avant);
    expect(restaures).toEqual([]);
  });

  it('shows the date and each module now and in the file before writing; "Annuler" writes nothing', async () => {
    await peupler();
    const avant = await vidage(ctx);
    await jusquALaConfirmation(fichierNode(FICHIER));

    expect(screen.getByTestId('date-sauvegarde').textContent).toBe('Sauvegarde du 01/12/2026 à 09:05.');
    expect(document.activeElement).toBe(screen.getByTestId('date-sauvegarde'));
    const lignes = [...screen.getByTestId('table-restauration').querySelectorAll('tbody tr')].map((tr) =>
      [...tr.children].map((c) => c.textContent),
    );
    expect(lignes).toEqual([
      ['Ventes & Œufs', '3', '2'],
      ['Bandes & Ponte', '1', 'absent (module conservé)'],
      ['Aliments & Vaccins', '0', 'absent (module conservé)'],
      ['Marchés & Couvoirs', '0', 'absent (module conservé)'],
      ['Caisse & Résultat', '0', '0'],
    ]);
    expect(screen.getByTestId('avertissement-restauration').textContent).toBe(
      "Les fiches créées ou modifiées depuis cette sauvegarde seront perdues : chaque module présent dans le fichier remplace entièrement celui de cet appareil. Le profil de l'entreprise (nom, en-tête, visuels) sera aussi remplacé.",
    );
    expect(screen.getByTestId('confirmer-restauration').textContent).toBe('Restaurer');
    // Decrypting wrote nothing.
    expect(await vidage(ctx)).toEqual(avant);

    fireEvent.click(screen.getByTestId('annuler-sauvegarde'));
    expect(dialogue()).toBeNull();
    expect(await vidage(ctx)).toEqual(avant);
    expect(restaures).toEqual([]);
    expect(messages).toEqual([]);
  });

  it('"Restaurer" writes every table of the file and the profile, then shows the outcome in the dialog', async () => {
    await peupler();
    await jusquALaConfirmation(fichierNode(FICHIER));
    fireEvent.click(screen.getByTestId('confirmer-restauration'));

    const resultat = await screen.findByTestId('resultat-sauvegarde', {}, { timeout: 30_000 });
    expect(resultat.textContent).toBe('Sauvegarde restaurée : 2 module(s), 2 fiche(s).');
    expect(messages).toEqual(['Sauvegarde restaurée : 2 module(s), 2 fiche(s).']);
    expect(restaures[0]?.profil?.nomOrganisme).toBe('Restaurée');
    const base = await vidage(ctx);
    expect(base.ventes_avicoles).toEqual([{ id: 'a' }, { id: 'b' }]);
    expect(base.bandes_poulailler).toEqual([{ id: 'b1' }]);
    expect(base.caisse_avicole).toEqual([]);
    fireEvent.click(screen.getByTestId('fermer-sauvegarde'));
    expect(dialogue()).toBeNull();
  });

  it('a file without a readable date is still shown and restored', async () => {
    const sansDate = octetsDe(JSON.stringify(enveloppeNode({ ventes_avicoles: [{ id: 'x' }] }, 'phrase-ok', 1000)));
    await jusquALaConfirmation(sansDate);
    expect(screen.getByTestId('date-sauvegarde').textContent).toBe('Sauvegarde sans date lisible.');
    expect(screen.getByTestId('avertissement-restauration').textContent).not.toContain('profil');
    fireEvent.click(screen.getByTestId('confirmer-restauration'));
    await screen.findByTestId('resultat-sauvegarde', {}, { timeout: 30_000 });
    expect(await tableModule(ctx.db, 'ventes_avicoles').toArray()).toEqual([{ id: 'x' }]);
  });

  it('a database that refuses the write says so, not "wrong passphrase", and leaves everything as it was', async () => {
    await peupler();
    const avant = await vidage(ctx);
    await jusquALaConfirmation(fichierNode(FICHIER));
    vi.spyOn(ctx.db.parametres, 'put').mockRejectedValue(new Error('Stockage plein'));
    fireEvent.click(screen.getByTestId('confirmer-restauration'));
    await waitFor(
      () => {
        expect(erreur()).toBe("La restauration a échoué : Stockage plein. Aucune donnée n'a été modifiée.");
      },
      { timeout: 30_000 },
    );
    expect(screen.getByTestId('apercu-restauration')).toBeTruthy();
    expect(await vidage(ctx)).toEqual(avant);
    expect(restaures).toEqual([]);
  });
});

describe('backup dialog: closing', () => {
  it('"Annuler" and Escape close; each opening starts with empty phrases', () => {
    ouvrir('export');
    saisir('quelque-chose', 'quelque-chose');
    fireEvent.click(screen.getByText('Annuler'));
    expect(dialogue()).toBeNull();
    void act(() => {
      etat.ouvrirExport(() => undefined);
    });
    expect(screen.getByTestId<HTMLInputElement>('input-phrase-sauvegarde').value).toBe('');
    expect(screen.getByTestId<HTMLInputElement>('input-phrase-sauvegarde-confirmation').value).toBe('');
    fireEvent.keyDown(screen.getByRole('dialog'), { key: 'Escape' });
    expect(dialogue()).toBeNull();
  });
});
