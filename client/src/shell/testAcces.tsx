/** Test helper: a stand-in for the owner account and lock as the frame sees it. */
import { profilDefaut, type ProfilOrganisation } from '../records/profil';
import type { AccesCompte, CompteCadre, EtatAccesInitial } from './acces';

export function compteDeTest(role: string, identifiant = role): CompteCadre {
  return { id: `id-${identifiant}`, identifiant, nom_complet: `Nom ${identifiant}`, role, actif: true };
}

export interface TraceAcces {
  /** Locks by hand. */
  fermetures: number;
  /** The auto-lock callback while armed, else null. */
  auto: ((raison: string) => void) | null;
}

export function accesDeTest(
  initial: Partial<EtatAccesInitial<CompteCadre>>,
  cree: { compte: CompteCadre; profil: ProfilOrganisation } = {
    compte: compteDeTest('proprietaire'),
    profil: { ...profilDefaut(), nomOrganisme: 'Ferme créée' },
  },
): { acces: AccesCompte; trace: TraceAcces } {
  const trace: TraceAcces = { fermetures: 0, auto: null };
  const acces: AccesCompte = {
    demarrer: () =>
      Promise.resolve({
        comptes: initial.comptes ?? (initial.courant ? [initial.courant] : []),
        courant: initial.courant ?? null,
        verrouille: initial.verrouille ?? false,
        raison: initial.raison ?? '',
      }),
    verrouillerSession: () => {
      trace.fermetures += 1;
      return 'Session verrouillée manuellement.';
    },
    PremierDemarrage: ({ onTermine }) => (
      <button
        type="button"
        data-testid="faux-premier-demarrage"
        onClick={() => {
          onTermine(cree.compte, cree.profil);
        }}
      >
        Créer le compte et démarrer
      </button>
    ),
    Verrouillage: ({ comptes, raison, onDeverrouille }) => (
      <div data-testid="faux-verrouillage">
        <p data-testid="raison-verrouillage">{raison}</p>
        {comptes.map((c) => (
          <button
            key={c.id}
            type="button"
            onClick={() => {
              onDeverrouille(c);
            }}
          >
            {`Déverrouiller ${c.identifiant}`}
          </button>
        ))}
      </div>
    ),
    useVerrouillageAuto: ({ arme, onVerrouiller }) => {
      trace.auto = arme ? onVerrouiller : null;
    },
  };
  return { acces, trace };
}
