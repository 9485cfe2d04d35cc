import { describe, expect, it } from 'vitest';
import { ROLES_ATTRIBUABLES, libelleRole, libelleSelectionRole, normaliserRole, permissionsRole } from './roles';

describe('permissions by role', () => {
  it.each([
    ['proprietaire', [true, true, true, true, true]],
    ['gestionnaire', [true, true, false, false, true]],
    ['operateur', [true, false, false, false, false]],
    ['lecteur', [false, false, false, false, false]],
    ['admin', [false, false, false, false, false]],
    ['Proprietaire', [false, false, false, false, false]],
    ['toString', [false, false, false, false, false]],
    [undefined, [false, false, false, false, false]],
    [null, [false, false, false, false, false]],
  ])('%j', (role, attendu) => {
    const p = permissionsRole(role);
    expect([p.peutEcrire, p.peutSupprimer, p.peutGererEquipe, p.peutGererParametres, p.peutVoirAudit]).toEqual(attendu);
  });

  it('hands out a copy that cannot change the table', () => {
    permissionsRole('lecteur').peutEcrire = true;
    expect(permissionsRole('lecteur').peutEcrire).toBe(false);
  });
});

describe('role labels', () => {
  it.each([
    ['proprietaire', 'Propriétaire', 'Propriétaire'],
    ['gestionnaire', 'Gestionnaire', 'Gestionnaire (écriture + suppression + audit)'],
    ['operateur', 'Opérateur', 'Opérateur (saisie, sans suppression)'],
    ['lecteur', 'Lecteur', 'Lecteur (consultation seule)'],
    ['chef', 'Lecteur', 'Lecteur (consultation seule)'],
    [42, 'Lecteur', 'Lecteur (consultation seule)'],
  ])('%j is %j, %j in the select', (role, libelle, selection) => {
    expect(libelleRole(role)).toBe(libelle);
    expect(libelleSelectionRole(role)).toBe(selection);
  });

  it('offers the three non-owner roles', () => {
    expect(ROLES_ATTRIBUABLES).toEqual(['gestionnaire', 'operateur', 'lecteur']);
    expect(normaliserRole('hasOwnProperty')).toBe('lecteur');
  });
});
