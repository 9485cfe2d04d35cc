import { afterEach, describe, expect, it } from 'vitest';
import { baseDeTest } from '../../records/testBase';
import { lireEtatCompte, RAISON_DEMARRAGE, type Compte } from './comptes';
import { CLE_MARQUEUR_SESSION } from './session';

afterEach(() => {
  sessionStorage.clear();
});

function compte(id: string, actif = true): Compte {
  return { id, identifiant: id, nom_affiche: id, nom_complet: id, role: 'operateur', sel_hex: '', pin_hash_hex: '', actif, cree_le: '' };
}

describe('start-up face', () => {
  it.each([
    ['no account: first start', [], null, { courant: null, verrouille: false, raison: '' }],
    ['no marker: locked on the first account by key', ['c', 'b'], null, { courant: 'b', verrouille: true, raison: RAISON_DEMARRAGE }],
    ['marker of an active account: unlocked as it', ['b', 'c'], 'c', { courant: 'c', verrouille: false, raison: '' }],
    ['marker of a revoked account: locked', ['b', 'r'], 'r', { courant: 'b', verrouille: true, raison: RAISON_DEMARRAGE }],
    ['marker of a deleted account: locked', ['b'], 'disparu', { courant: 'b', verrouille: true, raison: RAISON_DEMARRAGE }],
  ])('%s', async (_nom, ids: string[], marqueur, attendu) => {
    const { ctx } = await baseDeTest();
    await ctx.db.comptes.bulkAdd(ids.map((id) => ({ ...compte(id, id !== 'r') })));
    if (marqueur !== null) sessionStorage.setItem(CLE_MARQUEUR_SESSION, marqueur);
    const etat = await lireEtatCompte(ctx);
    expect({ courant: etat.courant?.id ?? null, verrouille: etat.verrouille, raison: etat.raison }).toEqual(attendu);
    expect(etat.comptes.map((c) => c.id)).toEqual([...ids].sort());
  });
});
