/**
 * The settings screen: backups first, then the organisation profile, the
 * device's document and form preferences, and example data.
 */
import { useEffect, useRef, useState } from 'preact/hooks';
import '../../assets/parametres.css';
import type { FinSauvegarde } from '../backup/DialogueSauvegarde';
import { lireDerniereSauvegarde } from '../backup/sauvegardeSuivi';
import { texteErreur } from '../host/bridge';
import type { Contexte } from '../records/contexte';
import type { ProfilOrganisation } from '../records/profil';
import { chargerExemples, effacerExemples } from '../records/store';
import { estDispositionTelephone, type ReglagesFormulaire } from '../shell/disposition';
import { CarteAffichage } from './CarteAffichage';
import { CarteIdentite } from './CarteIdentite';
import { CarteOrientation } from './CarteOrientation';
import { CarteSauvegarde } from './CarteSauvegarde';
import { CarteVisuels } from './CarteVisuels';
import { preparerImage as preparerImageParDefaut } from './images';
import { ERREUR_IMAGE, echecProfil, MESSAGE_MANUSCRIT, MESSAGE_PROFIL_ENREGISTRE, MESSAGE_VISUEL_IMPORTE, sauverProfil } from './profil';

export interface ProprietesEcranParametres {
  ctx: Contexte;
  profil: ProfilOrganisation;
  /** Journal user of the saves: the signed-in account's identifier. */
  utilisateur: string;
  reglages: ReglagesFormulaire;
  /** The profile in use changed (a keystroke, or a save). */
  onProfil: (profil: ProfilOrganisation) => void;
  onReglages: (reglages: ReglagesFormulaire) => void;
  onExporterSauvegarde: (onTermine: FinSauvegarde) => void;
  onRestaurerSauvegarde: (fichier: Uint8Array, onTermine: FinSauvegarde) => void;
  /** Records changed: the frame recounts them. */
  onDonneesModifiees: () => void;
  /** The profile was stored: sharing sends it on at once. */
  onProfilEnregistre?: () => void;
  /** Reads and converts a chosen image; tests give their own. */
  preparerImage?: (fichier: Blob) => Promise<string>;
}

interface Message {
  texte: string;
  erreur: boolean;
}

const RUBRIQUES = [
  ['param-identite', 'Identité'],
  ['param-visuels', 'Visuels A4'],
  ['param-orientation', 'Orientation'],
  ['param-affichage', 'Affichage'],
] as const;

/** Phone layout, followed across resizes (the sliders' unit and texts depend on it). */
function useTelephone(): boolean {
  const [telephone, setTelephone] = useState(() => estDispositionTelephone());
  useEffect(() => {
    const surRedimension = () => {
      setTelephone(estDispositionTelephone());
    };
    window.addEventListener('resize', surRedimension);
    return () => {
      window.removeEventListener('resize', surRedimension);
    };
  }, []);
  return telephone;
}

export function EcranParametres(p: ProprietesEcranParametres) {
  const [message, setMessage] = useState<Message | null>(null);
  const [enCours, setEnCours] = useState(false);
  // The profile being saved: check boxes show the state asked for until the save ends.
  const [enregistrement, setEnregistrement] = useState<ProfilOrganisation | null>(null);
  const telephone = useTelephone();
  const [derniereSauvegarde, setDerniereSauvegarde] = useState(lireDerniereSauvegarde);
  // Work that awaits (an image's conversion) starts from the profile in use when it ends.
  const profil = useRef(p.profil);
  profil.current = p.profil;
  const { preparerImage = preparerImageParDefaut } = p;

  const informer = (texte: string) => {
    setMessage({ texte, erreur: false });
  };
  const signalerErreur = (texte: string) => {
    setMessage({ texte, erreur: true });
  };
  const finSauvegarde: FinSauvegarde = (texte, echec) => {
    setMessage({ texte, erreur: echec });
    setDerniereSauvegarde(lireDerniereSauvegarde());
  };

  const travailler = async (travail: () => Promise<void>) => {
    setEnCours(true);
    try {
      await travail();
    } finally {
      setEnCours(false);
    }
  };

  /** Stores and journals the profile; only then is it in use and reported saved. */
  const enregistrer = (nouveau: (actuel: ProfilOrganisation) => ProfilOrganisation, texte = MESSAGE_PROFIL_ENREGISTRE) =>
    travailler(async () => {
      const suivant = nouveau(profil.current);
      setEnregistrement(suivant);
      try {
        await sauverProfil(p.ctx, suivant, p.utilisateur);
      } catch (e) {
        signalerErreur(echecProfil(texteErreur(e)));
        return;
      } finally {
        setEnregistrement(null);
      }
      p.onProfil(suivant);
      p.onProfilEnregistre?.();
      informer(texte);
    });

  const sauterA = (id: string) => (e: Event) => {
    e.preventDefault();
    document.getElementById(id)?.scrollIntoView({ behavior: 'smooth', block: 'start' });
  };

  return (
    <div class="kestor-parametres" data-testid="ecran-parametres">
      <nav class="kestor-phone-only kestor-param-onglets" aria-label="Rubriques des paramètres">
        {RUBRIQUES.map(([id, libelle]) => (
          <a key={id} href={`#${id}`} onClick={sauterA(id)}>
            {libelle}
          </a>
        ))}
      </nav>
      {message !== null && (
        <div
          class={`kestor-message kestor-param-message${message.erreur ? ' kestor-message-erreur' : ''}`}
          role={message.erreur ? 'alert' : 'status'}
          data-testid="message-parametres"
        >
          <span>{message.texte}</span>
          <button
            type="button"
            class="kestor-bouton"
            onClick={() => {
              setMessage(null);
            }}
          >
            Fermer
          </button>
        </div>
      )}
      <CarteSauvegarde
        derniere={derniereSauvegarde}
        onExporter={() => {
          p.onExporterSauvegarde(finSauvegarde);
        }}
        onRestaurer={(fichier) =>
          void (async () => {
            let octets: Uint8Array;
            try {
              octets = new Uint8Array(await fichier.arrayBuffer());
            } catch {
              signalerErreur('Impossible de lire ce fichier de sauvegarde.');
              return;
            }
            p.onRestaurerSauvegarde(octets, finSauvegarde);
          })()
        }
      />
      <CarteIdentite
        profil={p.profil}
        enCours={enCours}
        onChange={p.onProfil}
        onEnregistrer={() => void enregistrer((actuel) => actuel)}
      />
      <CarteVisuels
        profil={enregistrement ?? p.profil}
        enCours={enCours}
        onImporter={(visuel, fichier) =>
          void travailler(async () => {
            let image: string;
            try {
              image = await preparerImage(fichier);
            } catch {
              signalerErreur(ERREUR_IMAGE);
              return;
            }
            await enregistrer((actuel) => ({ ...actuel, [visuel.image]: image, [visuel.drapeau]: true }), MESSAGE_VISUEL_IMPORTE);
          })
        }
        onDrapeau={(visuel, actif) => void enregistrer((actuel) => ({ ...actuel, [visuel.drapeau]: actif }))}
        onManuscrit={() =>
          void enregistrer((actuel) => ({ ...actuel, apposerSignature: false, apposerCachet: false }), MESSAGE_MANUSCRIT)
        }
      />
      <CarteOrientation onMessage={informer} />
      <CarteAffichage
        reglages={p.reglages}
        telephone={telephone}
        enCours={enCours}
        onReglages={p.onReglages}
        onGenererExemples={() =>
          void travailler(async () => {
            try {
              const n = await chargerExemples(p.ctx, p.utilisateur);
              informer(`${n} exemples créés.`);
            } catch (e) {
              signalerErreur(`Échec de la génération des exemples : ${texteErreur(e)}`);
            } finally {
              p.onDonneesModifiees();
            }
          })
        }
        onEffacerExemples={() =>
          void travailler(async () => {
            try {
              const n = await effacerExemples(p.ctx, p.utilisateur);
              informer(`${n} exemples supprimés (vos fiches réelles sont préservées).`);
            } catch (e) {
              signalerErreur(`Échec de la suppression des exemples : ${texteErreur(e)}`);
            } finally {
              p.onDonneesModifiees();
            }
          })
        }
      />
    </div>
  );
}
