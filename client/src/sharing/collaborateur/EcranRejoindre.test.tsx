import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/preact';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { Json } from './client';
import { EcranRejoindre } from './EcranRejoindre';
import { MESSAGES } from './rejoindre';
import { serveurFictif } from './testCollaborateur';

afterEach(cleanup);

const SEL = 'ab'.repeat(16);

function monter(client = serveurFictif({}), onConnecte = vi.fn()) {
  const hacher = vi.fn((demandes: readonly { secret: string; selHex: string }[]) =>
    Promise.resolve(demandes.map((d) => `h:${d.secret}:${d.selHex.slice(0, 2)}`)),
  );
  render(
    <EcranRejoindre structureNom="" code="" messageRejoindre="" client={client} onConnecte={onConnecte} userAgent="Android" hacher={hacher} />,
  );
  return { client, onConnecte, hacher };
}

const saisir = (testid: string, valeur: string) => {
  fireEvent.input(screen.getByTestId(testid), { target: { value: valeur } });
};

describe('join screen', () => {
  it('direct sign-in at first access: the salt first, then the new credentials, then one sign-in', async () => {
    const client = serveurFictif({});
    const sel = vi.fn(() => Promise.resolve<Json>({ ok: true, sel_hex: SEL, a_mot_de_passe: true, premier_acces: true }));
    const connexion = vi.fn((corps: Json) => Promise.resolve<Json>({ ...corps, ok: true, token: 't'.repeat(64), compte: { id: 'c' } }));
    client.sel = sel;
    client.connexion = connexion;
    const { onConnecte } = monter(client);
    expect(screen.getByText('Réseau Wi-Fi local de l\'équipe', { exact: false })).toBeTruthy();
    fireEvent.click(screen.getByTestId('onglet-connexion-directe'));
    // The code field's length limit must not stay on the identifier field.
    expect(screen.getByTestId('wifi-login-identifiant').getAttribute('maxlength')).toBeNull();
    saisir('wifi-login-identifiant', ' Awa ');
    saisir('wifi-login-mdp', 'initial');
    saisir('wifi-login-pin', '11a1111');
    fireEvent.submit(screen.getByTestId('form-connexion-collaborateur'));
    await waitFor(() => {
      expect(screen.getByTestId('erreur-rejoindre').textContent).toBe(MESSAGES.premierAccesDetecte);
    });
    expect(sel).toHaveBeenCalledWith(' Awa ');
    expect(connexion).not.toHaveBeenCalled();
    expect(screen.getByTestId<HTMLInputElement>('wifi-login-pin').value).toBe('111111');

    saisir('wifi-new-mdp', 'perso12');
    saisir('wifi-new-mdp-confirm', 'perso12');
    saisir('wifi-new-pin', '222222');
    saisir('wifi-new-pin-confirm', '222222');
    fireEvent.submit(screen.getByTestId('form-connexion-collaborateur'));
    await waitFor(() => {
      expect(onConnecte).toHaveBeenCalledTimes(1);
    });
    expect(sel).toHaveBeenCalledTimes(1);
    expect(connexion.mock.calls[0]?.[0]).toMatchObject({
      identifiant: 'awa',
      pin_hash_hex: `h:111111:ab`,
      mot_de_passe_hash_hex: `h:initial:ab`,
      code_invite: '',
      device_label: 'Téléphone / Tablette Android',
    });
  });

  it('shows the server’s refusal, or its own fallback, and a network failure', async () => {
    const client = serveurFictif({});
    client.rejoindre = vi
      .fn<() => Promise<Json>>()
      .mockResolvedValueOnce({ ok: false, erreur: 'Cette invitation a déjà été utilisée.' })
      .mockResolvedValueOnce({ ok: true })
      .mockRejectedValueOnce(new TypeError('Failed to fetch'));
    monter(client);
    saisir('wifi-input-code', '12345');
    fireEvent.submit(screen.getByTestId('form-rejoindre-code'));
    await waitFor(() => {
      expect(screen.getByTestId('erreur-rejoindre').textContent).toBe(MESSAGES.codeInvalide);
    });
    saisir('wifi-input-code', '123456');
    for (const attendu of ['Cette invitation a déjà été utilisée.', MESSAGES.codeRefuse, MESSAGES.reseauCode]) {
      fireEvent.submit(screen.getByTestId('form-rejoindre-code'));
      await waitFor(() => {
        expect(screen.getByTestId('erreur-rejoindre').textContent).toBe(attendu);
      });
    }
  });
});
