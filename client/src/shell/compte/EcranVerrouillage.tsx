import { useEffect, useRef, useState } from 'preact/hooks';
import '../../../assets/compte.css';
import { IDENTITE } from '../../records/catalogue';
import type { Contexte } from '../../records/contexte';
import { lireComptes, type Compte } from './comptes';
import { messageErreur, useContexte } from './contexte';
import { verifierSecret } from './credentials';
import {
  comptesAuChoix,
  controlerDeverrouillage,
  identifiantInitial,
  PIN_INCORRECT,
  SANS_RAISON,
  statutPin,
} from './deverrouillage';
import { lireDernierCompte, noterDernierCompte } from './dernierCompte';
import { DEBUT_MESSAGE_ATTENTE, FREIN_APPAREIL, secondesAttente, type FreinEssais } from './essais';
import { LONGUEUR_PIN } from './pin';
import { ecrireMarqueurSession } from './session';
import { useTitreAjuste } from './titre';
import { ChampPin } from './ChampPin';
import { LogosCompte } from './LogosCompte';

export interface ProprietesVerrouillage {
  /** Shown under the title; without it the screen says the session is locked. */
  raison?: string | undefined;
  /** The frame's database context; without it the screen opens the database itself. */
  ctx?: Contexte | undefined;
  /** The account list when the frame already holds it; otherwise read from the database. */
  comptes?: readonly Compte[] | undefined;
  /** The PIN of this active account was right; the sign-in marker is already written. */
  onDeverrouille: (compte: Compte) => void;
  /** The brake on wrong PINs; the device's own one unless a test gives another (with its clock). */
  frein?: FreinEssais | undefined;
}

/** User Timing mark set when the PIN field takes the focus at the lock screen's start. */
export const MARQUE_VERROUILLAGE_PRET = 'kestor-verrouillage-pret';

/** The lock screen: pick an account, type its six-digit PIN. */
export function EcranVerrouillage({ raison, ctx, comptes: donnes, onDeverrouille, frein = FREIN_APPAREIL }: ProprietesVerrouillage) {
  const base = useContexte(ctx, donnes === undefined);
  const [lus, setLus] = useState<readonly Compte[] | null>(null);
  const [erreurLecture, setErreurLecture] = useState<string | null>(null);
  const comptes = donnes ?? lus;

  useEffect(() => {
    if (donnes !== undefined || base.ctx === null) return undefined;
    let vivant = true;
    lireComptes(base.ctx.db).then(
      (liste) => {
        if (vivant) setLus(liste);
      },
      (e: unknown) => {
        if (vivant) setErreurLecture(`Lecture des comptes impossible : ${messageErreur(e)}`);
      },
    );
    return () => {
      vivant = false;
    };
  }, [donnes, base.ctx]);

  const titre = useRef<HTMLHeadingElement>(null);
  useTitreAjuste(titre, { minPx: 14, maxPx: 20 });

  return (
    <main class="kestor-compte" data-testid="ecran-connexion">
      <section class="kestor-compte-carte" aria-labelledby="titre-connexion">
        <header class="kestor-compte-hero kestor-compte-hero-connexion">
          <LogosCompte />
          <h1 id="titre-connexion" ref={titre} class="kestor-compte-titre-ligne">
            {IDENTITE.nom}
          </h1>
          <p class="kestor-compte-raison" data-testid="raison-verrouillage">
            {raison !== undefined && raison !== '' ? raison : SANS_RAISON}
          </p>
        </header>
        {comptes === null ? (
          <AttenteComptes erreur={erreurLecture ?? base.erreur} />
        ) : (
          <FormulaireDeverrouillage comptes={comptes} onDeverrouille={onDeverrouille} frein={frein} />
        )}
      </section>
    </main>
  );
}

/** While the accounts load; a failure to read them is said, never shown as an empty list. */
function AttenteComptes({ erreur }: { erreur: string | null }) {
  if (erreur === null) return <p class="kestor-compte-statut" aria-busy="true" />;
  return (
    <p class="kestor-compte-erreur" role="alert" data-testid="erreur-connexion">
      {erreur}
    </p>
  );
}

interface ProprietesFormulaire {
  comptes: readonly Compte[];
  onDeverrouille: (compte: Compte) => void;
  frein: FreinEssais;
}

/**
 * The wait still running before the next try (ms), read again each time the
 * shown number of seconds changes; `actualiser` reads it at once (after a failure).
 */
function useAttente(frein: FreinEssais): [number, () => void] {
  const [restant, setRestant] = useState(() => frein.attente());
  const [tic, setTic] = useState(0);
  useEffect(() => {
    if (restant <= 0) return undefined;
    const minuteur = window.setTimeout(
      () => {
        setRestant(frein.attente());
        setTic((t) => t + 1);
      },
      restant % 1000 || 1000,
    );
    return () => {
      window.clearTimeout(minuteur);
    };
  }, [frein, restant, tic]);
  return [
    restant,
    () => {
      setRestant(frein.attente());
    },
  ];
}

function FormulaireDeverrouillage({ comptes, onDeverrouille, frein }: ProprietesFormulaire) {
  const [identifiant, setIdentifiant] = useState(() => identifiantInitial(comptes, lireDernierCompte()));
  const [pin, setPin] = useState('');
  const [erreur, setErreur] = useState<string | null>(null);
  const [verification, setVerification] = useState(false);
  const champPin = useRef<HTMLInputElement>(null);
  const choix = comptesAuChoix(comptes);
  const [attente, actualiserAttente] = useAttente(frein);
  const bloque = verification || attente > 0;

  useEffect(() => {
    // The account is prefilled: the PIN is what the user types first.
    champPin.current?.focus();
    // The moment the start-up benchmarks measure to (a User Timing mark; nothing reads it in the app).
    performance.mark(MARQUE_VERROUILLAGE_PRET);
  }, []);

  const soumettre = async (e: Event) => {
    e.preventDefault();
    if (verification) return;
    // During a wait no try goes through (Enter in a field included); the
    // running wait is read again in case it ended since the last tick.
    if (frein.attente() > 0) {
      actualiserAttente();
      return;
    }
    const controle = controlerDeverrouillage(comptes, identifiant, pin);
    if (!controle.ok) {
      setErreur(controle.message);
      return;
    }
    setErreur(null);
    setVerification(true);
    let bon: boolean;
    try {
      bon = await verifierSecret(pin, controle.compte.sel_hex, controle.compte.pin_hash_hex);
    } catch (err) {
      setVerification(false);
      setErreur(`Vérification du code PIN impossible : ${messageErreur(err)}`);
      return;
    }
    setVerification(false);
    if (!bon) {
      frein.echec();
      actualiserAttente();
      setPin('');
      setErreur(PIN_INCORRECT);
      champPin.current?.focus();
      return;
    }
    frein.reussite();
    setPin('');
    ecrireMarqueurSession(controle.compte.id);
    noterDernierCompte(controle.compte.id);
    onDeverrouille(controle.compte);
  };

  return (
    <form
      noValidate
      onSubmit={(e) => {
        void soumettre(e);
      }}
    >
      <div class="kestor-form-grid">
        <div class="kestor-field">
          <label for="connexion-identifiant">Compte *</label>
          {choix === null ? (
            <input
              id="connexion-identifiant"
              data-testid="login-identifiant"
              type="text"
              autocomplete="username"
              autocapitalize="none"
              spellcheck={false}
              value={identifiant}
              onInput={(e) => {
                setIdentifiant(e.currentTarget.value);
                setErreur(null);
              }}
            />
          ) : (
            <select
              id="connexion-identifiant"
              data-testid="login-identifiant"
              value={identifiant}
              onChange={(e) => {
                setIdentifiant(e.currentTarget.value);
                setErreur(null);
              }}
            >
              {choix.map((c) => (
                <option key={c.id} value={c.identifiant}>{`${c.nom_complet} (${c.identifiant})`}</option>
              ))}
            </select>
          )}
        </div>
        <ChampPin
          id="connexion-pin"
          testId="login-pin"
          libelle="Code PIN (6 chiffres) *"
          valeur={pin}
          autocomplete="current-password"
          champ={champPin}
          onChange={(v) => {
            setPin(v);
            setErreur(null);
          }}
        />
      </div>
      <div class="kestor-compte-pin" aria-hidden="true" data-testid="points-pin">
        {Array.from({ length: LONGUEUR_PIN }, (_, i) => (
          <span key={i} class={i < pin.length ? 'kestor-compte-point rempli' : 'kestor-compte-point'} />
        ))}
      </div>
      <p class="kestor-compte-statut" data-testid="statut-pin" aria-live="polite">
        {statutPin(pin.length, verification)}
      </p>
      {erreur !== null && (
        <p class="kestor-compte-erreur" role="alert" data-testid="erreur-connexion">
          {erreur}
        </p>
      )}
      {attente > 0 && (
        <p id="connexion-attente" class="kestor-compte-attente" role="status" data-testid="attente-connexion">
          {DEBUT_MESSAGE_ATTENTE}
          {/* The number and its unit never part on a narrow screen; the text stays `messageAttente`. */}
          <span class="kestor-compte-decompte">{`${secondesAttente(attente)} s.`}</span>
        </p>
      )}
      <button
        type="submit"
        class="kestor-compte-primaire kestor-compte-pleine-largeur"
        data-testid="bouton-deverrouiller"
        disabled={bloque}
        aria-busy={verification}
        aria-describedby={attente > 0 ? 'connexion-attente' : undefined}
      >
        <img class="kestor-icone" src="./icones/cadenas.svg" width={18} height={18} alt="" aria-hidden="true" />
        {verification ? 'Vérification...' : "Déverrouiller l'application"}
      </button>
    </form>
  );
}
