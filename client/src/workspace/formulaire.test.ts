import { afterEach, describe, expect, it, vi } from 'vitest';
import { moduleParId, type DefinitionModule } from '../records/catalogue';
import { cleBrouillon, ecrireBrouillon, effacerBrouillon, lireBrouillon, valeursEdition, valeursNouvelles, valider } from './formulaire';

function module(id: string): DefinitionModule {
  const m = moduleParId(id);
  if (!m) throw new Error(id);
  return m;
}

const m1 = module('module1');
const maintenant = new Date(2026, 3, 14, 9, 30, 0, 0);
const code = `PMR-VT-${String(maintenant.getTime()).slice(-4)}`;

afterEach(() => {
  vi.unstubAllGlobals();
  localStorage.clear();
});

describe('draft', () => {
  it('uses one key per module and mode', () => {
    expect(cleBrouillon('module1', false)).toBe('kestor-draft-module1-op');
    expect(cleBrouillon('module3', true)).toBe('kestor-draft-module3-form');
  });

  it('reads back what was written, and an unreadable draft as empty', () => {
    ecrireBrouillon('k', { nom_client: 'Awa', quantite: 3 });
    expect(lireBrouillon('k')).toEqual({ nom_client: 'Awa', quantite: 3 });
    for (const brut of ['{', '[1,2]', '"texte"', 'null']) {
      localStorage.setItem('k', brut);
      expect(lireBrouillon('k')).toEqual({});
    }
    effacerBrouillon('k');
    expect(localStorage.getItem('k')).toBeNull();
  });

  it('ignores storage failures', () => {
    const refus = () => {
      throw new Error('SecurityError');
    };
    vi.stubGlobal('localStorage', { getItem: refus, setItem: refus, removeItem: refus });
    expect(() => {
      ecrireBrouillon('k', { a: 1 });
      effacerBrouillon('k');
    }).not.toThrow();
    expect(lireBrouillon('k')).toEqual({});
  });
});

describe('starting values', () => {
  it('fills a new sale with its code, today, first options and computed zeros', () => {
    expect(valeursNouvelles(m1, {}, maintenant)).toEqual({
      numero_bon: code,
      date_vente: '14/04/2026',
      date_livraison: '14/04/2026',
      nom_client: '',
      categorie_vente: 'Poulets de chair vifs',
      conditionnement: 'Par tête vif / plumé',
      quantite: '',
      prix_unitaire: '',
      montant_total: 0,
      montant_verse: '',
      reste_a_payer: 0,
      mode_paiement: 'Espèces',
      statut: 'Commandé / À livrer',
      observations: '',
    });
  });

  it('keeps typed draft values and fills only the gaps', () => {
    const v = valeursNouvelles(
      m1,
      { nom_client: 'Awa', quantite: 10, prix_unitaire: 500, numero_bon: '', statut: 'Livré / Solde dû', id: 'x', intrus: 1 },
      maintenant,
    );
    expect(v).toMatchObject({ nom_client: 'Awa', numero_bon: code, statut: 'Livré / Solde dû', montant_total: 5000 });
    expect(v).not.toHaveProperty('id');
    expect(v).not.toHaveProperty('intrus');
  });

  it('edits the stored values, missing ones as empty text, with the id', () => {
    const v = valeursEdition(m1, { id: 'r1', nom_client: 'Awa', quantite: 0, est_exemple: true });
    expect(v.id).toBe('r1');
    expect(v.nom_client).toBe('Awa');
    expect(v.quantite).toBe(0);
    expect(v.observations).toBe('');
    expect(v).not.toHaveProperty('est_exemple');
  });
});

describe('validation', () => {
  const valide = valeursNouvelles(m1, { nom_client: 'Awa', quantite: 1, prix_unitaire: 1, montant_verse: 0 }, maintenant);

  it('accepts a complete sale', () => {
    expect(valider(m1, valide)).toEqual({});
  });

  it.each([
    [{ nom_client: '   ' }, { nom_client: 'Le champ « Client / Marché » est obligatoire.' }],
    [{ quantite: -5 }, { quantite: 'Le champ « Quantité vendue » ne peut pas être négatif.' }],
    [{ montant_verse: '-1' }, { montant_verse: 'Le champ « Montant reçu » ne peut pas être négatif.' }],
    [{ date_vente: '31/04/2026' }, { date_vente: "La date 31/04/2026 n'existe pas dans le calendrier." }],
    [{ date_vente: '3/4/26' }, { date_vente: 'Format attendu : JJ/MM/AAAA (ex. 20/11/2026).' }],
    [{ date_vente: '' }, { date_vente: 'Le champ « Date vente » est obligatoire.' }],
    [{ quantite: 0, observations: '' }, {}],
    [
      { nom_client: '', quantite: '', date_livraison: '00/01/2026' },
      {
        nom_client: 'Le champ « Client / Marché » est obligatoire.',
        quantite: 'Le champ « Quantité vendue » est obligatoire.',
        date_livraison: "La date 00/01/2026 n'existe pas dans le calendrier.",
      },
    ],
  ])('%j → %j', (changement, attendu) => {
    expect(valider(m1, { ...valide, ...changement })).toEqual(attendu);
  });
});
