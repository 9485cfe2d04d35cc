/** Home screen: greeting, session, record counts, examples and quick access to the modules. */
import { useRef, useState } from 'preact/hooks';
import { RappelSauvegarde } from '../backup/RappelSauvegarde';
import { MODULES, nomCourtModule } from '../records/catalogue';
import { texteErreur } from '../host/bridge';
import { paysParCode, type ProfilOrganisation } from '../records/profil';
import { libelleRole, type Permissions } from '../records/roles';
import { focaliser } from '../shell/focus';
import { Icone } from '../shell/Icone';
import { ecranPermis } from '../shell/navigation';
import { totalEnregistrements, type CompteursModules } from './compteurs';

export interface CompteSession {
  identifiant: string;
  nom_complet: string;
  role: unknown;
}

export interface ProprietesTableauDeBord {
  profil: ProfilOrganisation;
  compte: CompteSession;
  permissions: Permissions;
  modeCollaborateur: boolean;
  /** Collaborator's device only: connected to the owner's device now. */
  connecte?: boolean;
  compteurs: CompteursModules;
  onOuvrirModule: (moduleId: string) => void;
  onOuvrirAide: () => void;
  /** Loads the examples as the account and recounts; rejects with the database's error. */
  onChargerExemples: () => Promise<void>;
  /** Leads to the backup (the settings screen); the reminder shows only to an account that may open it. */
  onOuvrirSauvegarde?: () => void;
  /** The clock of the backup reminder; tests give their own. */
  maintenant?: () => number;
}

export function TableauDeBord(p: ProprietesTableauDeBord) {
  const [chargement, setChargement] = useState(false);
  const [erreur, setErreur] = useState<string | null>(null);
  const total = totalEnregistrements(p.compteurs);
  const pays = paysParCode(p.profil.paysCode).nom;
  const role = libelleRole(p.compte.role);
  const exemplesOfferts = total === 0 && !p.modeCollaborateur && p.permissions.peutEcrire;
  const ouvrirSauvegarde = ecranPermis('parametres', p.permissions, p.modeCollaborateur) ? p.onOuvrirSauvegarde : undefined;

  const titre = useRef<HTMLHeadingElement>(null);
  const charger = async () => {
    setChargement(true);
    setErreur(null);
    try {
      await p.onChargerExemples();
      // The button goes away with the examples loaded: focus to the screen's heading.
      focaliser(titre.current);
    } catch (e) {
      setErreur(`Chargement des exemples impossible : ${texteErreur(e)}`);
    } finally {
      setChargement(false);
    }
  };

  return (
    <section class="kestor-tableau-de-bord" data-testid="accueil">
      <h1 ref={titre} class="kestor-titre-ecran">{`Tableau de bord — ${p.profil.nomOrganisme}`}</h1>
      <p class="kestor-sous-titre kestor-hide-phone" data-testid="sous-titre-accueil">
        {`${pays} · ${p.profil.devise} · Session : `}
        <strong>{p.compte.nom_complet}</strong>
        {` (${role})`}
      </p>
      <div class="kestor-puces kestor-phone-only">
        <span class="kestor-puce">{`${pays} · ${p.profil.devise}`}</span>
        <span class="kestor-puce">{`${p.compte.nom_complet} (${role})`}</span>
      </div>
      <div class="kestor-actions">
        {exemplesOfferts && (
          <button
            type="button"
            class="kestor-bouton kestor-bouton-primaire"
            data-testid="charger-exemples-accueil"
            disabled={chargement}
            onClick={() => void charger()}
          >
            <Icone nom="ajouter" taille={18} />
            <span>Charger des exemples (5 modules)</span>
          </button>
        )}
        <button type="button" class="kestor-bouton" data-testid="btn-guide-accueil" onClick={p.onOuvrirAide}>
          <Icone nom="aide" taille={18} />
          <span>Guide interactif</span>
        </button>
      </div>
      {ouvrirSauvegarde !== undefined && (
        <RappelSauvegarde totalFiches={total} maintenant={p.maintenant ?? Date.now} onOuvrir={ouvrirSauvegarde} />
      )}
      {erreur !== null && (
        <p class="kestor-message kestor-message-erreur" role="alert">
          {erreur}
        </p>
      )}
      <div class="kestor-grille-indicateurs">
        <div class="kestor-tuile">
          <span class="kestor-tuile-libelle">Total enregistrements</span>
          <strong class="kestor-tuile-valeur" data-testid="kpi-total-fiches">
            {total}
          </strong>
        </div>
        <div class="kestor-tuile">
          <span class="kestor-tuile-libelle">Modules intégrés</span>
          <strong class="kestor-tuile-valeur" data-testid="kpi-modules">
            {MODULES.length}
          </strong>
        </div>
        {p.modeCollaborateur && (
          <div class="kestor-tuile">
            <span class="kestor-tuile-libelle">Mode collaborateur</span>
            <strong class="kestor-tuile-valeur" data-testid="kpi-mode-collaborateur">
              {p.connecte === true ? 'Wi-Fi synchronisé' : 'Hors ligne'}
            </strong>
          </div>
        )}
      </div>
      <h2 class="kestor-titre-section">Accès rapide aux cinq modules</h2>
      <div class="kestor-acces-modules">
        {MODULES.map((module) => (
          <button
            key={module.id}
            type="button"
            class="kestor-acces-module"
            data-testid={`acces-${module.id}`}
            onClick={() => {
              p.onOuvrirModule(module.id);
            }}
          >
            <Icone nom={module.icone} />
            <span class="kestor-acces-module-nom kestor-hide-phone">{module.nom}</span>
            <span class="kestor-acces-module-nom kestor-phone-only">{nomCourtModule(module)}</span>
            <span class="kestor-badge" data-testid={`compte-${module.id}`}>
              {p.compteurs[module.id] ?? 0}
            </span>
          </button>
        ))}
      </div>
    </section>
  );
}
