import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/preact';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import type { Contexte } from '../records/contexte';
import { tableModule } from '../records/db';
import { profilDefaut } from '../records/profil';
import { retirerHote } from '../host/testHote';
import { baseDeTest } from '../records/testBase';
import type { ResultatRestaurationSauvegarde } from './sauvegarde';
import { enveloppeNode, hoteQuiGarde, octetsDe, vidage } from './testSauvegarde';
import { useSauvegarde, ZoneSauvegarde, type EtatSauvegarde } from './useSauvegarde';

let ctx: Contexte;
let etat: EtatSauvegarde;
let messages: string[];
let restaures: ResultatRestaurationSauvegarde[];

beforeEach(async () => {
  ({ ctx } = await baseDeTest());
  messages = [];
  restaures = [];
});
afterEach(() => {
  cleanup();
  retirerHote();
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

function saisir(phrase: string) {
  fireEvent.input(screen.getByTestId('input-phrase-sauvegarde'), { target: { value: phrase } });
}

const erreur = () => screen.queryByTestId('erreur-sauvegarde')?.textContent ?? null;

describe('backup dialog', () => {
  it('export: texts of the dialog; 5 characters refused before any work; typing clears the error; 6 save and close', async () => {
    const { fichiers } = hoteQuiGarde();
    ouvrir('export');
    const dialogue = screen.getByRole('dialog', { name: 'Sauvegarde chiffrée AES-256-GCM' });
    expect(dialogue.querySelector('h2')?.textContent).toBe('Exporter une sauvegarde chiffrée');
    expect(dialogue.textContent).toContain(
      'Chiffrement local AES-256-GCM (PBKDF2 600 000 itérations). Conservez soigneusement cette phrase secrète.',
    );
    expect(screen.getByLabelText('Phrase secrète *').getAttribute('placeholder')).toBe('6 caractères minimum');
    expect(screen.getByTestId('confirmer-sauvegarde').textContent).toBe('Chiffrer et enregistrer');

    saisir('12345');
    fireEvent.submit(screen.getByTestId('modal-sauvegarde'));
    expect(erreur()).toBe('La phrase secrète doit contenir au moins 6 caractères.');
    expect(fichiers).toHaveLength(0);
    saisir('123456');
    expect(erreur()).toBeNull();

    fireEvent.submit(screen.getByTestId('modal-sauvegarde'));
    await waitFor(() => {
      expect(screen.queryByTestId('modal-sauvegarde')).toBeNull();
    });
    expect(fichiers).toHaveLength(1);
    expect(messages).toEqual([
      `Sauvegarde chiffrée AES-256-GCM créée. Fichier enregistré dans : /home/test/Documents/KESTOR Plumora/${fichiers[0]?.nom ?? ''}`,
    ]);
  });

  it('export: a failed save closes the dialog with the save’s own message, as a failure', async () => {
    const { installerHote } = await import('../host/testHote');
    installerHote(() => Promise.reject(new Error('Écriture fichier impossible : disque plein')));
    ouvrir('export');
    saisir('phrase-longue');
    fireEvent.submit(screen.getByTestId('modal-sauvegarde'));
    await waitFor(() => {
      expect(messages).toEqual(["[échec] Échec d'enregistrement Windows : Écriture fichier impossible : disque plein"]);
    });
    expect(screen.queryByTestId('modal-sauvegarde')).toBeNull();
  });

  it('restore: a wrong passphrase keeps the dialog open with the generic error and changes nothing', async () => {
    const fichier = octetsDe(JSON.stringify(enveloppeNode({ ventes_avicoles: [] }, 'la-bonne-phrase', 1000)));
    await tableModule(ctx.db, 'ventes_avicoles').put({ id: 'garde' } as never);
    const avant = await vidage(ctx);
    ouvrir('restauration', fichier);
    expect(screen.getByRole('dialog').querySelector('h2')?.textContent).toBe('Restaurer une sauvegarde chiffrée');
    expect(screen.getByTestId('confirmer-sauvegarde').textContent).toBe('Déchiffrer et restaurer');

    saisir('la-mauvaise-phrase');
    fireEvent.submit(screen.getByTestId('modal-sauvegarde'));

    await waitFor(() => {
      expect(erreur()).toBe('Phrase secrète incorrecte ou fichier de sauvegarde invalide.');
    });
    expect(screen.getByTestId<HTMLButtonElement>('confirmer-sauvegarde').disabled).toBe(false);
    expect(await vidage(ctx)).toEqual(avant);
    expect(restaures).toEqual([]);
  });

  it('restore: success hands the profile to the frame, closes and reports the counts', async () => {
    const fichier = octetsDe(
      JSON.stringify(enveloppeNode({ structure: { nomOrganisme: 'Restaurée' }, ventes_avicoles: [{ id: 'a' }, { id: 'b' }] }, 'phrase-ok', 1000)),
    );
    ouvrir('restauration', fichier);
    saisir('phrase-ok');
    fireEvent.submit(screen.getByTestId('modal-sauvegarde'));
    await waitFor(() => {
      expect(messages).toEqual(['Sauvegarde restaurée : 1 module(s), 2 fiche(s).']);
    });
    expect(restaures[0]?.profil?.nomOrganisme).toBe('Restaurée');
    expect(screen.queryByTestId('modal-sauvegarde')).toBeNull();
  });

  it('"Annuler" and Escape close; each opening starts with an empty passphrase', () => {
    ouvrir('export');
    saisir('quelque-chose');
    fireEvent.click(screen.getByText('Annuler'));
    expect(screen.queryByTestId('modal-sauvegarde')).toBeNull();
    void act(() => {
      etat.ouvrirExport(() => undefined);
    });
    expect(screen.getByTestId<HTMLInputElement>('input-phrase-sauvegarde').value).toBe('');
    fireEvent.keyDown(screen.getByRole('dialog'), { key: 'Escape' });
    expect(screen.queryByTestId('modal-sauvegarde')).toBeNull();
  });
});
