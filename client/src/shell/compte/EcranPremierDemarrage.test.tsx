import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/preact';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { ProfilOrganisation } from '../../records/profil';
import { baseDeTest } from '../../records/testBase';
import type { Compte } from './comptes';
import { EcranPremierDemarrage } from './EcranPremierDemarrage';
import { CLE_BROUILLON, MESSAGE_CONFIRMATION_VIDE, MESSAGE_NOM_OBLIGATOIRE, MESSAGE_PIN_DIFFERENTS } from './proprietaire';
import { CLE_MARQUEUR_SESSION } from './session';

// Each hash is a real PBKDF2 with 600 000 iterations: well under a second
// alone, but several test files run at once on two cores.
const HACHAGE = { timeout: 30_000 };

afterEach(() => {
  cleanup();
  localStorage.clear();
  sessionStorage.clear();
});

async function monter() {
  const base = await baseDeTest();
  const onTermine = vi.fn<(compte: Compte, profil: ProfilOrganisation) => void>();
  render(<EcranPremierDemarrage ctx={base.ctx} onTermine={onTermine} />);
  return { ...base, onTermine };
}

const champ = (id: string) => screen.getByTestId<HTMLInputElement>(id);

function taper(id: string, texte: string) {
  const element = champ(id);
  element.value = texte;
  fireEvent.input(element);
}

function memoire(): unknown {
  return JSON.parse(localStorage.getItem(CLE_BROUILLON) ?? 'null');
}

describe('first-start screen', () => {
  it('shows step 1 with its initial values and the country list', async () => {
    await monter();
    expect(champ('champ-identifiant').value).toBe('proprietaire');
    expect(champ('champ-pin').type).toBe('password');
    const pays = screen.getByTestId<HTMLSelectElement>('champ-pays');
    expect(pays.value).toBe('CG');
    expect(pays.options).toHaveLength(13);
    expect(pays.options[2]?.text).toBe('République du Congo — +242 (FCFA)');
    expect(pays.options[12]?.text).toBe('République démocratique du Congo — +243 (CDF)');
  });

  it('remembers step and texts at every change but never the PIN, and restores them on a new start', async () => {
    await monter();
    taper('champ-identifiant', 'Awa');
    taper('champ-nom-organisme', 'Ferme du Pool');
    taper('champ-pin', '482913');
    taper('champ-pin-confirmation', '482913');
    fireEvent.change(screen.getByTestId('champ-pays'), { target: { value: 'SN' } });
    fireEvent.click(screen.getByTestId('bouton-configurer-structure'));
    taper('champ-signataire-fonction', '');
    expect(memoire()).toEqual({
      etape: 2,
      identifiant: 'Awa',
      nomOrganisme: 'Ferme du Pool',
      paysCode: 'SN',
      villeSignature: 'Brazzaville',
      signataireNom: '',
      signataireFonction: '',
    });
    expect(localStorage.getItem(CLE_BROUILLON)).not.toContain('482913');

    cleanup();
    await monter();
    expect(champ('champ-signataire-fonction').value).toBe('');
    fireEvent.click(screen.getByTestId('bouton-etape-precedente'));
    expect(champ('champ-identifiant').value).toBe('Awa');
    expect(champ('champ-nom-organisme').value).toBe('Ferme du Pool');
    expect(screen.getByTestId<HTMLSelectElement>('champ-pays').value).toBe('SN');
    expect([champ('champ-pin').value, champ('champ-pin-confirmation').value]).toEqual(['', '']);
  });

  it('keeps digits only in the PIN, at most six', async () => {
    await monter();
    taper('champ-pin', '12ab34');
    expect(champ('champ-pin').value).toBe('1234');
    taper('champ-pin', '12345678');
    expect(champ('champ-pin').value).toBe('123456');
  });

  // Under the form: the errors of the identifier and the PIN; under their own field: the name and the second PIN.
  it.each([
    ['an empty name first, even with a bad PIN', 1, ' ', 'proprietaire', '12', '', MESSAGE_NOM_OBLIGATOIRE, 'champ-nom-organisme', 1],
    ['an empty name, submitted from step 2: back on step 1', 2, '', 'proprietaire', '482913', '482913', MESSAGE_NOM_OBLIGATOIRE, 'champ-nom-organisme', 1],
    ['an empty identifier before the PIN', 1, 'Ferme', '  ', '12', '', "L'identifiant Propriétaire est obligatoire.", null, 1],
    ['a short PIN', 1, 'Ferme', 'proprietaire', '12345', '12345', 'Le code PIN doit comporter exactement 6 chiffres.', null, 1],
    ['a short PIN, submitted from step 2', 2, 'Ferme', 'proprietaire', '', '', 'Le code PIN doit comporter exactement 6 chiffres.', null, 2],
    ['a PIN not typed again', 1, 'Ferme', 'proprietaire', '482913', '', MESSAGE_CONFIRMATION_VIDE, 'champ-pin-confirmation', 1],
    ['two different PINs', 1, 'Ferme', 'proprietaire', '482913', '482931', MESSAGE_PIN_DIFFERENTS, 'champ-pin-confirmation', 1],
    ['two different PINs, submitted from step 2', 2, 'Ferme', 'proprietaire', '482913', '48291', MESSAGE_PIN_DIFFERENTS, 'champ-pin-confirmation', 1],
  ])('refuses %s', async (_nom, etape, nom, identifiant, pin, confirmation, message, sousLeChamp, etapeMontree) => {
    const { ctx, onTermine } = await monter();
    taper('champ-nom-organisme', nom);
    taper('champ-identifiant', identifiant);
    taper('champ-pin', pin);
    taper('champ-pin-confirmation', confirmation);
    if (etape === 2) fireEvent.click(screen.getByTestId('bouton-configurer-structure'));
    fireEvent.click(screen.getByTestId('bouton-creer-proprietaire'));
    const erreur = await screen.findByTestId('erreur-premier-demarrage');
    expect(erreur.textContent).toBe(message);
    expect(screen.getByTestId('etape-premier-demarrage').textContent).toBe(`Étape ${etapeMontree} sur 2`);
    if (sousLeChamp !== null) {
      // Right under its field, which is marked and takes the focus.
      const champFautif = champ(sousLeChamp);
      expect(champFautif.parentElement?.contains(erreur)).toBe(true);
      expect(champFautif.getAttribute('aria-invalid')).toBe('true');
      await waitFor(() => {
        expect(document.activeElement).toBe(champFautif);
      });
    }
    expect(onTermine).not.toHaveBeenCalled();
    expect(await ctx.db.comptes.count()).toBe(0);
  });

  it('creates the owner, clears its memory and reports account and profile', async () => {
    const { ctx, onTermine } = await monter();
    taper('champ-nom-organisme', ' Ferme avicole du Pool ');
    taper('champ-identifiant', ' Awa ');
    taper('champ-pin', '482913');
    taper('champ-pin-confirmation', '482913');
    fireEvent.click(screen.getByTestId('bouton-creer-proprietaire'));
    expect(screen.getByTestId<HTMLButtonElement>('bouton-creer-proprietaire').disabled).toBe(true);
    await waitFor(() => {
      expect(onTermine).toHaveBeenCalledTimes(1);
    }, HACHAGE);
    const [compte, profil] = onTermine.mock.calls[0] ?? [];
    expect(compte).toMatchObject({ identifiant: 'Awa', nom_complet: 'Awa', role: 'proprietaire' });
    expect(profil).toMatchObject({ nomOrganisme: 'Ferme avicole du Pool', villeSignature: 'Brazzaville', signataireFonction: 'Le Directeur' });
    expect(await ctx.db.comptes.toArray()).toEqual([compte]);
    expect(localStorage.getItem(CLE_BROUILLON)).toBeNull();
    expect(sessionStorage.getItem(CLE_MARQUEUR_SESSION)).toBe(compte?.id);
  });

  it('says why when the database refuses the writes, keeps the form and creates nothing', async () => {
    const { ctx, onTermine } = await monter();
    vi.spyOn(ctx.db.parametres, 'put').mockRejectedValue(new Error('Quota dépassé'));
    taper('champ-nom-organisme', 'Ferme');
    taper('champ-identifiant', 'Awa');
    taper('champ-pin', '482913');
    taper('champ-pin-confirmation', '482913');
    fireEvent.click(screen.getByTestId('bouton-creer-proprietaire'));
    expect((await screen.findByTestId('erreur-premier-demarrage', {}, HACHAGE)).textContent).toBe(
      'Création du compte impossible : Quota dépassé',
    );
    expect(onTermine).not.toHaveBeenCalled();
    expect(await ctx.db.comptes.count()).toBe(0);
    expect(await ctx.db.journal.count()).toBe(0);
    expect(champ('champ-identifiant').value).toBe('Awa');
    expect(screen.getByTestId<HTMLButtonElement>('bouton-creer-proprietaire').disabled).toBe(false);
    expect(memoire()).toMatchObject({ identifiant: 'Awa' });
  });
});
