/**
 * Display and data card: form field height and label gap (applied and kept
 * at once, per device class and account), example data.
 */
import {
  ESPACEMENT_LIBELLE_MAX,
  ESPACEMENT_LIBELLE_MIN,
  HAUTEUR_CHAMP_MAX,
  HAUTEUR_CHAMP_MIN,
  reglagesParDefaut,
  type ReglagesFormulaire,
} from '../shell/disposition';

interface Proprietes {
  reglages: ReglagesFormulaire;
  telephone: boolean;
  enCours: boolean;
  onReglages: (reglages: ReglagesFormulaire) => void;
  onGenererExemples: () => void;
  onEffacerExemples: () => void;
}

export function CarteAffichage(p: Proprietes) {
  const unite = p.telephone ? 'dp' : 'px';
  return (
    <section id="param-affichage" class="kestor-carte kestor-param-carte" data-testid="carte-affichage">
      <h2>Affichage des formulaires et exemples</h2>
      <div class="kestor-param-curseurs">
        <label class="kestor-param-curseur">
          <span>{`Hauteur (${p.reglages.hauteurChampPx} ${unite})`}</span>
          <input
            type="range"
            data-testid="slider-hauteur-champs"
            min={HAUTEUR_CHAMP_MIN}
            max={HAUTEUR_CHAMP_MAX}
            step={1}
            value={p.reglages.hauteurChampPx}
            onInput={(e) => {
              p.onReglages({ ...p.reglages, hauteurChampPx: Number(e.currentTarget.value) });
            }}
          />
        </label>
        <label class="kestor-param-curseur">
          <span>{`Écart libellé (${p.reglages.espacementLibellePx} ${unite})`}</span>
          <input
            type="range"
            data-testid="slider-espacement-libelle"
            min={ESPACEMENT_LIBELLE_MIN}
            max={ESPACEMENT_LIBELLE_MAX}
            step={1}
            value={p.reglages.espacementLibellePx}
            onInput={(e) => {
              p.onReglages({ ...p.reglages, espacementLibellePx: Number(e.currentTarget.value) });
            }}
          />
        </label>
      </div>
      <div class="kestor-param-apercu-form" data-testid="apercu-reglages-form">
        <p class="kestor-texte-doux">Aperçu immédiat (mémorisé pour votre compte)</p>
        <div class="kestor-form-grid">
          <div class="kestor-field">
            <label for="param-exemple-libelle">Exemple de libellé</label>
            <input
              id="param-exemple-libelle"
              type="text"
              readOnly
              value={
                p.telephone
                  ? 'Saisie 40 dp / 2 dp — compacte et confortable'
                  : 'Saisie confortable 16 px — hauteur et espacement appliqués'
              }
            />
          </div>
        </div>
      </div>
      <div class="kestor-param-actions">
        <button
          type="button"
          class="kestor-bouton"
          data-testid="btn-reset-reglages-form"
          onClick={() => {
            p.onReglages(reglagesParDefaut(p.telephone));
          }}
        >
          {p.telephone ? 'Rétablir par défaut (40 dp / 2 dp)' : 'Rétablir les valeurs par défaut'}
        </button>
      </div>
      <hr />
      <div class="kestor-param-actions kestor-param-actions-donnees">
        <button
          type="button"
          class="kestor-bouton"
          data-testid="btn-generer-exemples"
          disabled={p.enCours}
          onClick={p.onGenererExemples}
        >
          Générer des exemples
        </button>
        <button
          type="button"
          class="kestor-bouton kestor-bouton-danger"
          data-testid="btn-effacer-exemples"
          disabled={p.enCours}
          onClick={p.onEffacerExemples}
        >
          Effacer les exemples
        </button>
      </div>
    </section>
  );
}
