import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/preact';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { Compte } from './comptes';
import { EcranVerrouillage } from './EcranVerrouillage';
import { CLE_ESSAIS_PIN, creerFreinEssais, type FreinEssais } from './essais';
import { CLE_DERNIER_COMPTE } from './dernierCompte';
import { CLE_MARQUEUR_SESSION } from './session';
import { compteDeTest } from './testComptes';

// Each hash is a real PBKDF2 with 600 000 iterations: well under a second
// alone, but several test files run at once on two cores.
const HACHAGE = { timeout: 30_000 };

afterEach(() => {
  cleanup();
  sessionStorage.clear();
  localStorage.clear();
});

function monter(comptes: Compte[], raison?: string, frein?: FreinEssais) {
  const onDeverrouille = vi.fn<(compte: Compte) => void>();
  render(<EcranVerrouillage comptes={comptes} raison={raison} onDeverrouille={onDeverrouille} frein={frein} />);
  return {
    onDeverrouille,
    compte: screen.getByTestId<HTMLInputElement | HTMLSelectElement>('login-identifiant'),
    pin: screen.getByTestId<HTMLInputElement>('login-pin'),
    bouton: screen.getByTestId<HTMLButtonElement>('bouton-deverrouiller'),
    statut: screen.getByTestId('statut-pin'),
  };
}

function taper(champ: HTMLInputElement, texte: string) {
  champ.value = texte;
  fireEvent.input(champ);
}

describe('lock screen', () => {
  it('empties the PIN on a wrong PIN, keeps the account, then unlocks with the right one', async () => {
    const proprietaire = await compteDeTest({ id: 'a1', identifiant: 'proprietaire' });
    const ecran = monter([proprietaire]);
    expect(ecran.compte.tagName).toBe('INPUT');
    expect(ecran.compte.value).toBe('proprietaire');

    taper(ecran.pin, '111111');
    fireEvent.submit(ecran.bouton);
    // While the hash runs the button is disabled and both texts say so.
    expect(ecran.bouton.disabled).toBe(true);
    expect(ecran.bouton.textContent).toBe('Vérification...');
    expect(ecran.statut.textContent).toBe('Vérification sécurisée…');
    expect((await screen.findByTestId('erreur-connexion', {}, HACHAGE)).textContent).toBe('Code PIN incorrect. Veuillez réessayer.');
    expect(ecran.pin.value).toBe('');
    expect(ecran.compte.value).toBe('proprietaire');
    expect(ecran.bouton.textContent).toBe("Déverrouiller l'application");
    expect(ecran.onDeverrouille).not.toHaveBeenCalled();
    expect(sessionStorage.getItem(CLE_MARQUEUR_SESSION)).toBeNull();

    taper(ecran.pin, '482913');
    // Typing clears the shown error.
    expect(screen.queryByTestId('erreur-connexion')).toBeNull();
    fireEvent.submit(ecran.bouton);
    await waitFor(() => {
      expect(ecran.onDeverrouille).toHaveBeenCalledWith(proprietaire);
    }, HACHAGE);
    expect(sessionStorage.getItem(CLE_MARQUEUR_SESSION)).toBe('a1');
  });

  it('unlocks the matching account whatever the case and surrounding spaces of the identifier', async () => {
    const proprietaire = await compteDeTest({ id: 'a1', identifiant: 'proprietaire' });
    const ecran = monter([proprietaire]);
    taper(ecran.compte as HTMLInputElement, 'Proprietaire ');
    taper(ecran.pin, '482913');
    fireEvent.submit(ecran.bouton);
    await waitFor(() => {
      expect(ecran.onDeverrouille).toHaveBeenCalledWith(proprietaire);
    }, HACHAGE);
  });

  it('keeps digits only, at most six, and fills one dot per digit', async () => {
    const ecran = monter([await compteDeTest({ id: 'a1', identifiant: 'proprietaire' })]);
    taper(ecran.pin, '4a8');
    expect(ecran.pin.value).toBe('48');
    expect(ecran.statut.textContent).toBe('2 / 6 chiffres saisis');
    taper(ecran.pin, '48x');
    expect(ecran.pin.value).toBe('48');
    taper(ecran.pin, '4829137');
    expect(ecran.pin.value).toBe('482913');
    expect(ecran.statut.textContent).toBe('PIN complet — prêt à déverrouiller');
    expect(screen.getByTestId('points-pin').querySelectorAll('.rempli')).toHaveLength(6);
  });

  it('offers a select of the active accounts when there are several', async () => {
    const comptes = [
      await compteDeTest({ id: 'a1', identifiant: 'proprietaire', nom_complet: 'Awa Diop' }),
      await compteDeTest({ id: 'b2', identifiant: 'kofi', nom_complet: 'Kofi Mensah', role: 'operateur' }),
      await compteDeTest({ id: 'c3', identifiant: 'ancien', actif: false }),
    ];
    const ecran = monter(comptes);
    expect(ecran.compte.tagName).toBe('SELECT');
    expect([...(ecran.compte as HTMLSelectElement).options].map((o) => [o.value, o.text])).toEqual([
      ['proprietaire', 'Awa Diop (proprietaire)'],
      ['kofi', 'Kofi Mensah (kofi)'],
    ]);
    fireEvent.change(ecran.compte, { target: { value: 'kofi' } });
    taper(ecran.pin, '482913');
    fireEvent.submit(ecran.bouton);
    await waitFor(() => {
      expect(ecran.onDeverrouille).toHaveBeenCalledWith(comptes[1]);
    }, HACHAGE);
  });

  it('opens on the owner, not on a collaborator whose id sorts first; then on the account last signed in here', async () => {
    const kofi = await compteDeTest({ id: '0000-kofi', identifiant: 'kofi', nom_complet: 'Kofi Mensah', role: 'operateur' });
    const awa = await compteDeTest({ id: 'ffff-awa', identifiant: 'awa', nom_complet: 'Awa Diop' });
    let ecran = monter([kofi, awa]);
    expect(ecran.compte.value).toBe('awa');
    // The owner's right PIN, typed at once, unlocks the owner.
    taper(ecran.pin, '482913');
    fireEvent.submit(ecran.bouton);
    await waitFor(() => {
      expect(ecran.onDeverrouille).toHaveBeenCalledWith(awa);
    }, HACHAGE);
    expect(localStorage.getItem(CLE_DERNIER_COMPTE)).toBe('ffff-awa');

    cleanup();
    ecran = monter([kofi, awa]);
    fireEvent.change(ecran.compte, { target: { value: 'kofi' } });
    taper(ecran.pin, '482913');
    fireEvent.submit(ecran.bouton);
    await waitFor(() => {
      expect(ecran.onDeverrouille).toHaveBeenCalledWith(kofi);
    }, HACHAGE);

    cleanup();
    ecran = monter([kofi, awa]);
    expect(ecran.compte.value).toBe('kofi');
    // A wrong PIN does not change the account remembered.
    fireEvent.change(ecran.compte, { target: { value: 'awa' } });
    taper(ecran.pin, '111111');
    fireEvent.submit(ecran.bouton);
    await screen.findByTestId('erreur-connexion', {}, HACHAGE);
    expect(localStorage.getItem(CLE_DERNIER_COMPTE)).toBe('0000-kofi');
  });

  it('refuses a revoked account with its message even with the right PIN', async () => {
    const ecran = monter([
      await compteDeTest({ id: 'a1', identifiant: 'proprietaire' }),
      await compteDeTest({ id: 'b2', identifiant: 'kofi', actif: false }),
    ]);
    taper(ecran.compte as HTMLInputElement, 'kofi');
    taper(ecran.pin, '482913');
    fireEvent.submit(ecran.bouton);
    expect(screen.getByTestId('erreur-connexion').textContent).toBe('Ce compte a été révoqué par le Propriétaire.');
    expect(ecran.bouton.disabled).toBe(false);
    expect(ecran.onDeverrouille).not.toHaveBeenCalled();
  });

  it.each([
    [undefined, 'Session verrouillée — Déverrouillage local par PIN'],
    ['', 'Session verrouillée — Déverrouillage local par PIN'],
    ['Session verrouillée manuellement.', 'Session verrouillée manuellement.'],
  ])('shows the reason %j as %j', async (raison, texte) => {
    monter([await compteDeTest({ id: 'a1', identifiant: 'proprietaire' })], raison);
    expect(screen.getByTestId('raison-verrouillage').textContent).toBe(texte);
  });

  it('says when the salt of an account cannot be read, and lets the user retry', async () => {
    const ecran = monter([await compteDeTest({ id: 'a1', identifiant: 'proprietaire', sel_hex: 'xyz' })]);
    taper(ecran.pin, '482913');
    fireEvent.submit(ecran.bouton);
    expect((await screen.findByTestId('erreur-connexion', {}, HACHAGE)).textContent).toBe(
      'Vérification du code PIN impossible : Sel du compte illisible.',
    );
    expect(ecran.bouton.disabled).toBe(false);
    expect(ecran.onDeverrouille).not.toHaveBeenCalled();
  });
});

const ATTENTE = "Trop d'essais incorrects. Nouvel essai possible dans";
// The countdown reads the clock again at most a second later, on a real timer.
const TIC = { timeout: 15_000 };

/** A brake on a hand-moved clock, after `echecs` wrong PINs. */
function freinApres(echecs: number) {
  const horloge = { ms: Date.UTC(2026, 10, 28, 5, 30) };
  const frein = creerFreinEssais(() => horloge.ms);
  for (let i = 0; i < echecs; i++) frein.echec();
  return { horloge, frein };
}

describe('wait after repeated wrong PINs', () => {
  it('the sixth wrong PIN makes the next try wait; the right PIN then unlocks and resets the count', async () => {
    const { horloge, frein } = freinApres(5);
    const ecran = monter([await compteDeTest({ id: 'a1', identifiant: 'proprietaire' })], undefined, frein);
    // Five failures cost no wait.
    expect(screen.queryByTestId('attente-connexion')).toBeNull();
    expect(ecran.bouton.disabled).toBe(false);

    taper(ecran.pin, '111111');
    fireEvent.submit(ecran.bouton);
    expect((await screen.findByTestId('erreur-connexion', {}, HACHAGE)).textContent).toBe('Code PIN incorrect. Veuillez réessayer.');
    expect(screen.getByTestId('attente-connexion').textContent).toBe(`${ATTENTE} 1 s.`);
    expect(ecran.bouton.disabled).toBe(true);
    expect(ecran.bouton.textContent).toBe("Déverrouiller l'application");
    expect(frein.etat().echecs).toBe(6);

    // The PIN can be typed during the wait, but Enter does not start a check.
    taper(ecran.pin, '482913');
    fireEvent.submit(ecran.bouton);
    expect(ecran.statut.textContent).toBe('PIN complet — prêt à déverrouiller');
    expect(screen.getByTestId('attente-connexion')).not.toBeNull();

    horloge.ms += 1000;
    await waitFor(() => {
      expect(ecran.bouton.disabled).toBe(false);
    }, TIC);
    expect(screen.queryByTestId('attente-connexion')).toBeNull();
    fireEvent.submit(ecran.bouton);
    await waitFor(() => {
      expect(ecran.onDeverrouille).toHaveBeenCalledTimes(1);
    }, HACHAGE);
    expect(frein.etat()).toEqual({ echecs: 0, bloqueJusqua: 0 });
  });

  it('shows a stored wait at once and counts it down', async () => {
    const { horloge, frein } = freinApres(0);
    localStorage.setItem(CLE_ESSAIS_PIN, JSON.stringify({ echecs: 8, bloqueJusqua: horloge.ms + 2500 }));
    const ecran = monter([await compteDeTest({ id: 'a1', identifiant: 'proprietaire' })], undefined, frein);
    expect(screen.getByTestId('attente-connexion').textContent).toBe(`${ATTENTE} 3 s.`);
    expect(ecran.bouton.disabled).toBe(true);
    horloge.ms += 1000;
    await waitFor(() => {
      expect(screen.getByTestId('attente-connexion').textContent).toBe(`${ATTENTE} 2 s.`);
    }, TIC);
    horloge.ms += 1500;
    await waitFor(() => {
      expect(screen.queryByTestId('attente-connexion')).toBeNull();
    }, TIC);
    expect(ecran.bouton.disabled).toBe(false);
  });

  it('counts the wrong PINs of the device, whatever the account', async () => {
    const { frein } = freinApres(5);
    const ecran = monter(
      [await compteDeTest({ id: 'a1', identifiant: 'proprietaire' }), await compteDeTest({ id: 'b2', identifiant: 'kofi', role: 'operateur' })],
      undefined,
      frein,
    );
    fireEvent.change(ecran.compte, { target: { value: 'kofi' } });
    taper(ecran.pin, '111111');
    fireEvent.submit(ecran.bouton);
    expect((await screen.findByTestId('attente-connexion', {}, HACHAGE)).textContent).toBe(`${ATTENTE} 1 s.`);
  });

  it.each([
    ['an incomplete PIN', 'proprietaire', '4829', 'Saisissez votre code PIN personnel à 6 chiffres.'],
    ['an unknown identifier', 'inconnu', '111111', 'Identifiant introuvable sur cet appareil.'],
    ['a revoked account', 'ancien', '111111', 'Ce compte a été révoqué par le Propriétaire.'],
  ])('does not count %s: no PIN was checked', async (_nom, identifiant, pin, message) => {
    const { frein } = freinApres(5);
    const ecran = monter(
      [await compteDeTest({ id: 'a1', identifiant: 'proprietaire' }), await compteDeTest({ id: 'c3', identifiant: 'ancien', actif: false })],
      undefined,
      frein,
    );
    taper(ecran.compte as HTMLInputElement, identifiant);
    taper(ecran.pin, pin);
    fireEvent.submit(ecran.bouton);
    expect(screen.getByTestId('erreur-connexion').textContent).toBe(message);
    expect(frein.etat().echecs).toBe(5);
    expect(screen.queryByTestId('attente-connexion')).toBeNull();
  });
});
