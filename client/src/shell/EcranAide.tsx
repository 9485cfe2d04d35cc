/** Offline step-by-step help: getting started, then one guide per module. */
import { useState } from 'preact/hooks';
import { IDENTITE, nomCourtModule, type DefinitionModule } from '../records/catalogue';
import { TELEPHONE_SUPPORT_AFFICHE } from '../host/editeur';
import { Icone } from './Icone';

/** Labels named in step 2: the mandatory fields, else the first four fields. */
export function champsGuides(module: DefinitionModule): string[] {
  const obligatoires = module.champs.filter((c) => c.obligatoire);
  return (obligatoires.length > 0 ? obligatoires : module.champs.slice(0, 4)).map((c) => c.libelle);
}

export function documentGuide(module: DefinitionModule): string {
  return module.documents[0]?.nom ?? 'Document A4';
}

function PriseEnMain() {
  return (
    <div class="kestor-aide-cartes" data-testid="aide-demarrage">
      <article class="kestor-carte kestor-carte-interne">
        <h3>1. Travail 100 % hors ligne et données locales</h3>
        <p>
          Toutes vos données sont enregistrées directement sur votre appareil. Aucune connexion Internet n'est
          requise pour saisir, rechercher, filtrer, imprimer ou exporter vos documents PDF et CSV.
        </p>
      </article>
      <article class="kestor-carte kestor-carte-interne">
        <h3>2. Sauvegardes chiffrées et sécurité</h3>
        <p>
          Dans <strong>Paramètres</strong>, exportez régulièrement une sauvegarde chiffrée AES-256-GCM protégée par
          votre phrase secrète. Verrouillez votre session en un clic avec le bouton cadenas dans la barre supérieure.
        </p>
      </article>
    </div>
  );
}

function GuideModule({ module, onOuvrir }: { module: DefinitionModule; onOuvrir: () => void }) {
  return (
    <article class="kestor-carte kestor-carte-interne" data-testid={`aide-${module.id}`}>
      <h3>{`Module : ${module.nom}`}</h3>
      <p>
        Objet géré : <strong>{module.objetCentral}</strong> · Document associé : <strong>{documentGuide(module)}</strong>.
      </p>
      <ol class="kestor-aide-etapes">
        <li>
          Touchez le bouton carré <strong>« + »</strong> en haut à droite de la liste pour ouvrir le formulaire de
          création.
        </li>
        <li>
          Renseignez les champs obligatoires : <strong>{champsGuides(module).join(', ')}</strong>.
        </li>
        <li>
          Cliquez sur <strong>Ouvrir</strong> sur n'importe quelle ligne pour consulter la fiche complète, modifier,
          partager sur WhatsApp, afficher l'<strong>Aperçu A4</strong>, <strong>Imprimer</strong> ou{' '}
          <strong>Exporter en PDF</strong>.
        </li>
        <li>
          Utilisez <strong>Fiche vierge</strong> pour imprimer un relevé papier à remplir sur le terrain puis reporter
          sans doublon, ou <strong>CSV</strong> pour exporter / importer vos tableaux.
        </li>
      </ol>
      <button
        type="button"
        class="kestor-bouton kestor-bouton-primaire"
        data-testid="btn-ouvrir-module-aide"
        onClick={onOuvrir}
      >
        <Icone nom={module.icone} taille={18} />
        <span>{`Ouvrir ${module.nom}`}</span>
      </button>
    </article>
  );
}

export interface ProprietesEcranAide {
  modules: readonly DefinitionModule[];
  onOuvrirModule: (moduleId: string) => void;
  onOuvrirFormation: () => void;
}

export function EcranAide({ modules, onOuvrirModule, onOuvrirFormation }: ProprietesEcranAide) {
  const [sujet, setSujet] = useState<string>('demarrage');
  const module = modules.find((m) => m.id === sujet);
  const classeSujet = (cle: string) => (sujet === cle ? 'kestor-bouton kestor-bouton-primaire' : 'kestor-bouton');
  return (
    <section class="kestor-carte kestor-aide" data-testid="ecran-aide">
      <div class="kestor-carte-entete">
        <div>
          <h2>{`Aide interactive hors ligne — ${IDENTITE.nom}`}</h2>
          <p class="kestor-texte-doux">
            Guide pas-à-pas disponible sans Internet · Assistance WhatsApp : <strong>{TELEPHONE_SUPPORT_AFFICHE}</strong>
          </p>
        </div>
        <button
          type="button"
          class="kestor-bouton kestor-bouton-primaire"
          data-testid="btn-ouvrir-formation"
          onClick={onOuvrirFormation}
        >
          <Icone nom="formation" taille={18} />
          <span>Ouvrir la Formation</span>
        </button>
      </div>
      <div class="kestor-aide-sujets" role="group" aria-label="Sujets d'aide">
        <button
          type="button"
          class={classeSujet('demarrage')}
          data-testid="sujet-demarrage"
          aria-pressed={sujet === 'demarrage'}
          onClick={() => {
            setSujet('demarrage');
          }}
        >
          Prise en main
        </button>
        {modules.map((m) => (
          <button
            key={m.id}
            type="button"
            class={classeSujet(m.id)}
            data-testid={`sujet-${m.id}`}
            aria-pressed={sujet === m.id}
            onClick={() => {
              setSujet(m.id);
            }}
          >
            <Icone nom={m.icone} taille={15} />
            <span>{nomCourtModule(m)}</span>
          </button>
        ))}
      </div>
      {module === undefined ? (
        <PriseEnMain />
      ) : (
        <GuideModule
          module={module}
          onOuvrir={() => {
            onOuvrirModule(module.id);
          }}
        />
      )}
    </section>
  );
}
