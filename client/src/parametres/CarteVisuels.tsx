/** Images card: logo, signature and stamp, each imported, switched on or off and previewed. */
import type { ProfilOrganisation } from '../records/profil';

type CleImage = 'logoDataUrl' | 'signatureDataUrl' | 'cachetDataUrl';
type CleDrapeau = 'afficherLogo' | 'apposerSignature' | 'apposerCachet';

interface Visuel {
  nom: 'logo' | 'signature' | 'cachet';
  bouton: string;
  image: CleImage;
  drapeau: CleDrapeau;
  caseACocher: string;
  apercu: string;
}

export const VISUELS: readonly Visuel[] = [
  { nom: 'logo', bouton: 'Importer mon logo', image: 'logoDataUrl', drapeau: 'afficherLogo', caseACocher: 'Afficher mon logo sur les PDF', apercu: 'Aperçu logo' },
  {
    nom: 'signature',
    bouton: 'Importer ma signature',
    image: 'signatureDataUrl',
    drapeau: 'apposerSignature',
    caseACocher: 'Apposer ma signature',
    apercu: 'Aperçu signature',
  },
  { nom: 'cachet', bouton: 'Importer mon cachet', image: 'cachetDataUrl', drapeau: 'apposerCachet', caseACocher: 'Apposer mon cachet', apercu: 'Aperçu cachet' },
];

interface Proprietes {
  profil: ProfilOrganisation;
  enCours: boolean;
  onImporter: (visuel: Visuel, fichier: File) => void;
  onDrapeau: (visuel: Visuel, actif: boolean) => void;
  onManuscrit: () => void;
}

export function CarteVisuels({ profil, enCours, onImporter, onDrapeau, onManuscrit }: Proprietes) {
  return (
    <section id="param-visuels" class="kestor-carte kestor-param-carte" data-testid="carte-visuels">
      <h2>Logo, signature et cachet client sur vos documents A4 (UNI-17)</h2>
      <ul class="kestor-param-visuels">
        {VISUELS.map((v) => {
          const image = profil[v.image];
          return (
            <li key={v.nom} class="kestor-param-visuel" data-testid={`visuel-${v.nom}`}>
              <label class={`kestor-bouton kestor-param-fichier${enCours ? ' inactif' : ''}`}>
                {v.bouton}
                <input
                  type="file"
                  accept="image/png,image/jpeg,image/webp"
                  data-testid={`input-importer-${v.nom}`}
                  disabled={enCours}
                  onChange={(e) => {
                    const champ = e.currentTarget;
                    const fichier = champ.files?.[0];
                    // Emptied at once, so the same file can be chosen again.
                    champ.value = '';
                    if (fichier !== undefined) onImporter(v, fichier);
                  }}
                />
              </label>
              <label class="kestor-param-case">
                <input
                  type="checkbox"
                  data-testid={`case-${v.drapeau}`}
                  checked={profil[v.drapeau]}
                  disabled={enCours}
                  onChange={(e) => {
                    onDrapeau(v, e.currentTarget.checked);
                  }}
                />
                {v.caseACocher}
              </label>
              <span class="kestor-param-apercu-groupe">
                <span class="kestor-param-apercu-libelle">{v.apercu}</span>
                <span class={`kestor-param-apercu kestor-param-apercu-${v.nom}`} data-testid={`apercu-${v.nom}`}>
                  {image !== undefined && <img src={image} alt={v.apercu} />}
                </span>
              </span>
            </li>
          );
        })}
      </ul>
      <div class="kestor-param-actions">
        <button type="button" class="kestor-bouton" data-testid="btn-retour-manuscrit" disabled={enCours} onClick={onManuscrit}>
          Retour au manuscrit
        </button>
      </div>
    </section>
  );
}
