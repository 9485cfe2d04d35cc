/**
 * Identity card: who the farm is on every A4 document. Each keystroke
 * changes the profile in use at once (documents made before saving use it);
 * only "Enregistrer l'identité" stores it. Nothing is validated.
 */
import { changerPays, PAYS, paysParCode, type ProfilOrganisation } from '../records/profil';
import { ChampGrille, ChampTexteGrille } from '../shell/compte/ChampGrille';

type ChampTexte = 'nomOrganisme' | 'villeSignature' | 'signataireFonction' | 'signataireNom' | 'mentionsDroite';

interface Proprietes {
  profil: ProfilOrganisation;
  enCours: boolean;
  onChange: (profil: ProfilOrganisation) => void;
  onEnregistrer: () => void;
}

export function CarteIdentite({ profil, enCours, onChange, onEnregistrer }: Proprietes) {
  const saisir = (champ: ChampTexte) => (e: { currentTarget: HTMLInputElement | HTMLTextAreaElement }) => {
    onChange({ ...profil, [champ]: e.currentTarget.value });
  };

  return (
    <form
      id="param-identite"
      class="kestor-carte kestor-param-carte"
      data-testid="carte-identite"
      onSubmit={(e) => {
        e.preventDefault();
        onEnregistrer();
      }}
    >
      <h2>Identité de votre entreprise et documents A4</h2>
      <div class="kestor-form-grid">
        <ChampTexteGrille
          id="param-nom"
          testId="param-nom-org"
          libelle="Entreprise *"
          ratio={60}
          ligne={1}
          autocomplete="organization"
          valeur={profil.nomOrganisme}
          onInput={saisir('nomOrganisme')}
        />
        <ChampGrille id="param-pays" libelle="Pays & devise" ratio={40} ligne={1}>
          <select
            id="param-pays"
            data-testid="param-pays"
            value={paysParCode(profil.paysCode).code}
            onChange={(e) => {
              onChange(changerPays(profil, paysParCode(e.currentTarget.value)));
            }}
          >
            {PAYS.map((p) => (
              <option key={p.code} value={p.code}>{`${p.nom} — ${p.indicatif} (${p.deviseAffichee})`}</option>
            ))}
          </select>
        </ChampGrille>
        <ChampTexteGrille
          id="param-ville"
          testId="param-ville"
          libelle="Ville signature"
          ratio={34}
          ligne={2}
          valeur={profil.villeSignature}
          onInput={saisir('villeSignature')}
        />
        <ChampTexteGrille
          id="param-fonction"
          testId="param-fonction"
          libelle="Fonction"
          ratio={33}
          ligne={2}
          valeur={profil.signataireFonction}
          onInput={saisir('signataireFonction')}
        />
        <ChampTexteGrille
          id="param-signataire"
          testId="param-signataire"
          libelle="Signataire"
          ratio={33}
          ligne={2}
          autocomplete="name"
          valeur={profil.signataireNom}
          onInput={saisir('signataireNom')}
        />
        <ChampGrille id="param-mentions" libelle="Mentions en-tête A4" ratio={100} ligne={3}>
          <textarea
            id="param-mentions"
            data-testid="param-mentions"
            rows={3}
            value={profil.mentionsDroite}
            onInput={saisir('mentionsDroite')}
          />
        </ChampGrille>
      </div>
      <div class="kestor-param-actions">
        <button type="submit" class="kestor-bouton kestor-bouton-primaire" data-testid="btn-sauver-structure" disabled={enCours}>
          Enregistrer l'identité
        </button>
      </div>
    </form>
  );
}
