/** The join screen of a collaborator's browser: invitation code or direct sign-in. */
import { useState } from 'preact/hooks';
import '../../../assets/compte.css';
import '../../../assets/collaborateur.css';
import { IDENTITE } from '../../records/catalogue';
import { Icone } from '../../shell/Icone';
import { ChampPin } from '../../shell/compte/ChampPin';
import { LogosCompte } from '../../shell/compte/LogosCompte';
import type { ClientWifi, Json } from './client';
import { hacherTout } from './hachage';
import {
  controlerCode,
  controlerIdentite,
  controlerSecrets,
  filtrerChiffres,
  libelleAppareil,
  MESSAGES,
  planConnexion,
  type SaisieConnexion,
} from './rejoindre';

export interface ProprietesEcranRejoindre {
  /** The owner's organisation name from the information call, when known. */
  structureNom: string;
  /** The address's invitation code. */
  code: string;
  /** Why the last session ended, shown first. */
  messageRejoindre: string;
  client: ClientWifi;
  onConnecte: (reponse: Json) => void;
  userAgent?: string;
  hacher?: typeof hacherTout;
}

type Onglet = 'invitation' | 'connexion';

const SAISIE_VIDE: SaisieConnexion = {
  identifiant: '',
  mdp: '',
  pin: '',
  nouveauMdp: '',
  confirmationMdp: '',
  nouveauPin: '',
  confirmationPin: '',
};

function texte(v: unknown): string {
  return typeof v === 'string' ? v : '';
}

/** A digits-only field: the DOM value is written back, since a refused letter changes no state. */
function chiffres(champ: HTMLInputElement): string {
  const propre = filtrerChiffres(champ.value);
  if (champ.value !== propre) champ.value = propre;
  return propre;
}

export function EcranRejoindre(p: ProprietesEcranRejoindre) {
  const appareil = libelleAppareil(p.userAgent ?? navigator.userAgent);
  const hacher = p.hacher ?? hacherTout;
  const [onglet, setOnglet] = useState<Onglet>('invitation');
  const [code, setCode] = useState(() => filtrerChiffres(p.code));
  const [saisie, setSaisie] = useState<SaisieConnexion>(SAISIE_VIDE);
  const [nomComplet, setNomComplet] = useState('');
  const [sel, setSel] = useState('');
  const [avecMdp, setAvecMdp] = useState(true);
  const [premierAcces, setPremierAcces] = useState(false);
  const [codeValide, setCodeValide] = useState('');
  const [erreur, setErreur] = useState(p.messageRejoindre);
  const [info, setInfo] = useState('');
  const [occupe, setOccupe] = useState(false);
  const [progression, setProgression] = useState<string | null>(null);

  const changer = (cle: keyof SaisieConnexion, valeur: string) => {
    setSaisie((s) => ({ ...s, [cle]: valeur }));
  };

  const validerCode = async (e: Event) => {
    e.preventDefault();
    if (occupe) return;
    setErreur('');
    setInfo('');
    const refus = controlerCode(code);
    if (refus !== null) {
      setErreur(refus);
      return;
    }
    setOccupe(true);
    try {
      const r = await p.client.rejoindre(code.trim(), appareil);
      const identifiant = texte(r.identifiant);
      if (r.ok !== true || identifiant === '' || typeof r.sel_hex !== 'string') {
        setErreur(texte(r.erreur) || MESSAGES.codeRefuse);
        return;
      }
      const nom = texte(r.nom_complet) || identifiant;
      const premier = r.premier_acces === true;
      setSaisie((s) => ({ ...s, identifiant }));
      setNomComplet(nom);
      setSel(r.sel_hex);
      setAvecMdp(r.a_mot_de_passe !== false);
      setPremierAcces(premier);
      setCodeValide(code.trim());
      setInfo(
        `Invitation validée pour ${nom}.${premier ? ' Connectez-vous et personnalisez immédiatement votre mot de passe et votre PIN.' : ' Saisissez vos identifiants.'}`,
      );
      setOnglet('connexion');
    } catch {
      setErreur(MESSAGES.reseauCode);
    } finally {
      setOccupe(false);
    }
  };

  const seConnecter = async (e: Event) => {
    e.preventDefault();
    if (occupe) return;
    setErreur('');
    const refus = controlerIdentite(saisie);
    if (refus !== null) {
      setErreur(refus);
      return;
    }
    setOccupe(true);
    try {
      let selConnu = sel;
      let mdpConnu = avecMdp;
      let premierConnu = premierAcces;
      if (selConnu === '') {
        const r = await p.client.sel(saisie.identifiant);
        if (r.ok !== true || typeof r.sel_hex !== 'string') {
          setErreur(texte(r.erreur) || MESSAGES.compteIntrouvable);
          return;
        }
        selConnu = r.sel_hex;
        mdpConnu = r.a_mot_de_passe === true;
        premierConnu = r.premier_acces === true;
        setSel(selConnu);
        setAvecMdp(mdpConnu);
        setPremierAcces(premierConnu);
        if (premierConnu && (saisie.nouveauMdp === '' || saisie.nouveauPin === '')) {
          setErreur(MESSAGES.premierAccesDetecte);
          return;
        }
      }
      const refusSecrets = controlerSecrets(saisie, mdpConnu, premierConnu);
      if (refusSecrets !== null) {
        setErreur(refusSecrets);
        return;
      }
      const plan = planConnexion(saisie, { sel: selConnu, avecMdp: mdpConnu, codeInvite: codeValide, appareil });
      setProgression(`Calcul sécurisé des empreintes : 0/${plan.demandes.length}`);
      const hashes = await hacher(plan.demandes, (faits, total) => {
        setProgression(`Calcul sécurisé des empreintes : ${faits}/${total}`);
      });
      const r = await p.client.connexion(plan.assembler(hashes));
      if (r.ok !== true || typeof r.token !== 'string' || r.token === '' || typeof r.compte !== 'object') {
        setErreur(texte(r.erreur) || MESSAGES.connexionRefusee);
        return;
      }
      p.onConnecte(r);
    } catch {
      setErreur(MESSAGES.reseauConnexion);
    } finally {
      setOccupe(false);
      setProgression(null);
    }
  };

  const titre = onglet === 'invitation' ? "Rejoindre l'équipe" : 'Connexion collaborateur';
  const verrouIdentifiant = codeValide !== '';

  return (
    <main class="kestor-compte" data-testid="ecran-rejoindre-equipe">
      <section class="kestor-compte-carte kestor-rejoindre" aria-labelledby="titre-rejoindre">
        <header class="kestor-compte-hero kestor-compte-hero-connexion">
          <LogosCompte />
          <h1 id="titre-rejoindre" class="kestor-compte-titre-ligne">
            {titre}
          </h1>
          <p class="kestor-compte-raison">{`${IDENTITE.nom} · ${p.structureNom || 'Réseau Wi-Fi local de l\'équipe'}`}</p>
        </header>
        <div class="kestor-rejoindre-onglets" role="group" aria-label="Mode de connexion">
          <button
            type="button"
            class={onglet === 'invitation' ? 'kestor-compte-primaire' : 'kestor-compte-secondaire'}
            data-testid="onglet-rejoindre-invite"
            aria-pressed={onglet === 'invitation'}
            onClick={() => {
              setOnglet('invitation');
              setErreur('');
            }}
          >
            <Icone nom="equipe" taille={18} />
            Code d'invitation (15 min)
          </button>
          <button
            type="button"
            class={onglet === 'connexion' ? 'kestor-compte-primaire' : 'kestor-compte-secondaire'}
            data-testid="onglet-connexion-directe"
            aria-pressed={onglet === 'connexion'}
            onClick={() => {
              setOnglet('connexion');
              setSel('');
              setCodeValide('');
              setPremierAcces(false);
              setAvecMdp(true);
              setErreur('');
            }}
          >
            <Icone nom="cadenas" taille={18} />
            Connexion directe
          </button>
        </div>
        {info !== '' && (
          <p class="kestor-rejoindre-info" role="status" data-testid="info-rejoindre">
            {info}
          </p>
        )}
        {erreur !== '' && (
          <p class="kestor-compte-erreur" role="alert" data-testid="erreur-rejoindre">
            {erreur}
          </p>
        )}
        {onglet === 'invitation' ? (
          // Keys on each form and field: without them the diff reuses one
          // input for another and carries attributes over (a code field's
          // length limit left on the identifier field as maxlength 0).
          <form key="invitation" noValidate data-testid="form-rejoindre-code" onSubmit={(e) => void validerCode(e)}>
            <p class="kestor-rejoindre-aide">
              Saisissez le code d'invitation à 6 chiffres (valable 15 minutes) communiqué par le Propriétaire de
              l'appareil maître.
            </p>
            <div class="kestor-field">
              <label for="wifi-input-code">Code d'invitation à 6 chiffres *</label>
              <input
                id="wifi-input-code"
                data-testid="wifi-input-code"
                type="text"
                inputMode="numeric"
                pattern="[0-9]*"
                autocomplete="one-time-code"
                maxLength={6}
                placeholder="000000"
                value={code}
                onInput={(e) => {
                  setCode(chiffres(e.currentTarget));
                }}
              />
            </div>
            <button
              type="submit"
              class="kestor-compte-primaire kestor-compte-pleine-largeur"
              data-testid="btn-verifier-invitation-wifi"
              disabled={occupe}
              aria-busy={occupe}
            >
              {occupe ? 'Vérification en cours...' : "Valider le code d'invitation"}
            </button>
          </form>
        ) : (
          <form key="connexion" noValidate data-testid="form-connexion-collaborateur" onSubmit={(e) => void seConnecter(e)}>
            {nomComplet !== '' && (
              <p class="kestor-rejoindre-nom">
                Collaborateur : <strong>{nomComplet}</strong>
              </p>
            )}
            <div class="kestor-field">
              <label for="wifi-id">Identifiant collaborateur *</label>
              <input
                id="wifi-id"
                data-testid="wifi-login-identifiant"
                type="text"
                autocomplete="username"
                autocapitalize="none"
                spellcheck={false}
                readOnly={verrouIdentifiant}
                value={saisie.identifiant}
                onInput={(e) => {
                  changer('identifiant', e.currentTarget.value);
                  if (!verrouIdentifiant) setSel('');
                }}
              />
            </div>
            {avecMdp && (
              <ChampMotDePasse
                key="mdp"
                id="wifi-login-mdp"
                libelle={premierAcces ? 'Mot de passe initial (remis par le Propriétaire) *' : 'Mot de passe personnel *'}
                autocomplete="current-password"
                valeur={saisie.mdp}
                onChange={(v) => {
                  changer('mdp', v);
                }}
              />
            )}
            <ChampPin
              key="pin"
              id="wifi-login-pin"
              libelle={premierAcces ? 'Code PIN initial à 6 chiffres *' : 'Code PIN personnel à 6 chiffres *'}
              valeur={saisie.pin}
              onChange={(v) => {
                changer('pin', v);
              }}
            />
            {premierAcces && (
              <fieldset key="premier" class="kestor-rejoindre-premier" data-testid="bloc-personnalisation-premier-acces">
                <legend>Premier accès — Personnalisation obligatoire</legend>
                <ChampMotDePasse
                  id="wifi-new-mdp"
                  libelle="Nouveau mot de passe personnel (6+ car.) *"
                  autocomplete="new-password"
                  valeur={saisie.nouveauMdp}
                  onChange={(v) => {
                    changer('nouveauMdp', v);
                  }}
                />
                <ChampMotDePasse
                  id="wifi-new-mdp-confirm"
                  libelle="Confirmer le nouveau mot de passe *"
                  autocomplete="new-password"
                  valeur={saisie.confirmationMdp}
                  onChange={(v) => {
                    changer('confirmationMdp', v);
                  }}
                />
                <ChampPin
                  id="wifi-new-pin"
                  libelle="Nouveau PIN (6 chiffres) *"
                  valeur={saisie.nouveauPin}
                  onChange={(v) => {
                    changer('nouveauPin', v);
                  }}
                />
                <ChampPin
                  id="wifi-new-pin-confirm"
                  libelle="Confirmer le nouveau PIN *"
                  valeur={saisie.confirmationPin}
                  onChange={(v) => {
                    changer('confirmationPin', v);
                  }}
                />
              </fieldset>
            )}
            {progression !== null && (
              <div class="kestor-rejoindre-progression" role="status" data-testid="progression-hachage">
                <span class="kestor-rejoindre-barre" aria-hidden="true" />
                {progression}
              </div>
            )}
            <button
              type="submit"
              class="kestor-compte-primaire kestor-compte-pleine-largeur"
              data-testid="btn-connexion-collaborateur-wifi"
              disabled={occupe}
              aria-busy={occupe}
            >
              <Icone nom="cadenas" taille={18} />
              {occupe
                ? 'Authentification sécurisée...'
                : premierAcces
                  ? "Enregistrer mes accès et ouvrir l'application"
                  : "Se connecter à l'équipe"}
            </button>
          </form>
        )}
      </section>
    </main>
  );
}

/** A password field whose test id is its id. */
function ChampMotDePasse(p: {
  id: string;
  libelle: string;
  autocomplete: 'current-password' | 'new-password';
  valeur: string;
  onChange: (v: string) => void;
}) {
  return (
    <div class="kestor-field">
      <label for={p.id}>{p.libelle}</label>
      <input
        id={p.id}
        data-testid={p.id}
        type="password"
        autocomplete={p.autocomplete}
        value={p.valeur}
        onInput={(e) => {
          p.onChange(e.currentTarget.value);
        }}
      />
    </div>
  );
}
