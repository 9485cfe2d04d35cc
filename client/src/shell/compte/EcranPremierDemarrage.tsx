import { useEffect, useRef, useState } from 'preact/hooks';
import '../../../assets/compte.css';
import { IDENTITE } from '../../records/catalogue';
import type { Contexte } from '../../records/contexte';
import { PAYS, type ProfilOrganisation } from '../../records/profil';
import { ChampGrille, ChampTexteGrille } from './ChampGrille';
import type { Compte } from './comptes';
import { messageErreur, useContexte } from './contexte';
import { LONGUEUR_PIN, saisirPin } from './pin';
import {
  construireProfil,
  creerProprietaire,
  ecrireBrouillon,
  effacerBrouillon,
  lireBrouillon,
  verifierPremierDemarrage,
  type BrouillonAssistant,
  type ChampPremierDemarrage,
  type ChampTexteAssistant,
} from './proprietaire';

/** Checks about these fields are shown under the field itself; the others under the form. */
const SOUS_LE_CHAMP: Partial<Record<ChampPremierDemarrage, string>> = { nomOrganisme: 'pd-nom', confirmation: 'pd-pin-confirmation' };
const ID_ERREUR = 'pd-erreur';

export interface ProprietesPremierDemarrage {
  /** The frame's database context; without it the screen opens the database itself. */
  ctx?: Contexte | undefined;
  /** The owner exists and is signed in (marker written); the account list is now [compte]. */
  onTermine: (compte: Compte, profil: ProfilOrganisation) => void;
}

/** First start: the owner's account, PIN, country and, optionally, the organisation. */
export function EcranPremierDemarrage({ ctx, onTermine }: ProprietesPremierDemarrage) {
  const base = useContexte(ctx);
  const [valeurs, setValeurs] = useState<BrouillonAssistant>(lireBrouillon);
  // Kept apart from `valeurs` so that it can never reach the form memory.
  const [pin, setPin] = useState('');
  const [confirmation, setConfirmation] = useState('');
  const [erreur, setErreur] = useState<string | null>(null);
  // The field the shown error is about, when it is shown under that field.
  const [champErreur, setChampErreur] = useState<ChampPremierDemarrage | null>(null);
  const [enCours, setEnCours] = useState(false);
  const premierChamp = useRef<HTMLInputElement>(null);
  const etapeAffichee = useRef(valeurs.etape);

  useEffect(() => {
    // Focus follows a change of step, not the first display (no keyboard pops up on a phone).
    if (etapeAffichee.current !== valeurs.etape) premierChamp.current?.focus();
    etapeAffichee.current = valeurs.etape;
  }, [valeurs.etape]);
  useEffect(() => {
    // A refusal about one field takes the user to that field.
    const id = champErreur === null ? undefined : SOUS_LE_CHAMP[champErreur];
    if (id !== undefined) document.getElementById(id)?.focus();
  }, [champErreur, erreur]);

  const montrerErreur = (message: string | null, champ: ChampPremierDemarrage | null = null) => {
    setErreur(message);
    setChampErreur(champ !== null && SOUS_LE_CHAMP[champ] !== undefined ? champ : null);
  };
  /** Attributes of a field that the shown error is about. */
  const enErreur = (champ: ChampPremierDemarrage) =>
    champErreur === champ ? { 'aria-invalid': true as const, 'aria-describedby': ID_ERREUR } : {};
  const erreurSous = (champ: ChampPremierDemarrage) =>
    erreur !== null && champErreur === champ ? (
      <p id={ID_ERREUR} class="kestor-compte-erreur kestor-compte-erreur-champ" role="alert" data-testid="erreur-premier-demarrage">
        {erreur}
      </p>
    ) : null;

  const changer = (suivantes: BrouillonAssistant) => {
    // An error belongs to the step where it was made: it must not follow the user to the other one.
    if (suivantes.etape !== valeurs.etape) montrerErreur(null);
    setValeurs(suivantes);
    ecrireBrouillon(suivantes);
  };
  const changerChamp = (cle: ChampTexteAssistant) => (e: Event) => {
    changer({ ...valeurs, [cle]: (e.currentTarget as HTMLInputElement | HTMLSelectElement).value });
  };

  const soumettre = async (e: Event) => {
    e.preventDefault();
    if (enCours) return;
    const refus = verifierPremierDemarrage(valeurs.nomOrganisme, valeurs.identifiant, pin, confirmation);
    if (refus !== null) {
      // The name and the second PIN are on step 1: shown there, under the field, whatever the step.
      if (SOUS_LE_CHAMP[refus.champ] !== undefined && valeurs.etape !== 1) changer({ ...valeurs, etape: 1 });
      montrerErreur(refus.message, refus.champ);
      return;
    }
    if (base.ctx === null) {
      montrerErreur(base.erreur ?? 'Base de données locale en cours d’ouverture, réessayez.');
      return;
    }
    montrerErreur(null);
    setEnCours(true);
    const profil = construireProfil(valeurs);
    let compte: Compte;
    try {
      compte = await creerProprietaire(base.ctx, valeurs.identifiant, pin, profil);
    } catch (err) {
      setEnCours(false);
      montrerErreur(`Création du compte impossible : ${messageErreur(err)}`);
      return;
    }
    setPin('');
    setConfirmation('');
    effacerBrouillon();
    onTermine(compte, profil);
  };

  return (
    <main class="kestor-compte" data-testid="ecran-premier-demarrage">
      <section class="kestor-compte-carte kestor-compte-carte-large" aria-labelledby="titre-premier-demarrage">
        <header class="kestor-compte-hero">
          <img src="./favicon.svg" width={56} height={56} alt={`Logo ${IDENTITE.nom}`} />
          <div>
            <h1 id="titre-premier-demarrage">{IDENTITE.nom}</h1>
            <p class="kestor-compte-etape" data-testid="etape-premier-demarrage">{`Étape ${valeurs.etape} sur 2`}</p>
          </div>
        </header>
        <form
          noValidate
          onSubmit={(e) => {
            void soumettre(e);
          }}
        >
          {/* Keyed so that no field of one step is patched into a field of the other
              (the PIN's maxlength would otherwise stay on the city). */}
          {valeurs.etape === 1 ? (
            <div key="etape-1" class="kestor-form-grid">
              <ChampGrille key="pd-nom" id="pd-nom" libelle="Nom de votre structure *">
                <input
                  ref={premierChamp}
                  id="pd-nom"
                  data-testid="champ-nom-organisme"
                  type="text"
                  autocomplete="organization"
                  placeholder="Ex. Ferme avicole du Pool"
                  value={valeurs.nomOrganisme}
                  onInput={changerChamp('nomOrganisme')}
                  {...enErreur('nomOrganisme')}
                />
                {erreurSous('nomOrganisme')}
              </ChampGrille>
              <ChampTexteGrille
                key="pd-identifiant"
                id="pd-identifiant"
                testId="champ-identifiant"
                libelle="Identifiant du Propriétaire *"
                autocomplete="username"
                autocapitalize="none"
                spellcheck={false}
                valeur={valeurs.identifiant}
                onInput={changerChamp('identifiant')}
              />
              <ChampGrille key="pd-pin" id="pd-pin" libelle="Code PIN personnel (6 chiffres) *">
                <SaisiePin id="pd-pin" testId="champ-pin" valeur={pin} onPin={setPin} />
              </ChampGrille>
              <ChampGrille key="pd-pin-confirmation" id="pd-pin-confirmation" libelle="Confirmer le code PIN *">
                <SaisiePin
                  id="pd-pin-confirmation"
                  testId="champ-pin-confirmation"
                  valeur={confirmation}
                  onPin={setConfirmation}
                  erreur={enErreur('confirmation')}
                />
                {erreurSous('confirmation')}
              </ChampGrille>
              <ChampGrille key="pd-pays" id="pd-pays" libelle="Pays et devise (CFA / RDC hors ligne) *">
                <select id="pd-pays" data-testid="champ-pays" value={valeurs.paysCode} onChange={changerChamp('paysCode')}>
                  {PAYS.map((p) => (
                    <option key={p.code} value={p.code}>{`${p.nom} — ${p.indicatif} (${p.deviseAffichee})`}</option>
                  ))}
                </select>
              </ChampGrille>
            </div>
          ) : (
            <div key="etape-2" class="kestor-form-grid">
              <ChampTexteGrille
                key="pd-signataire"
                id="pd-signataire"
                testId="champ-signataire-nom"
                libelle="Nom complet du signataire"
                ratio={60}
                ligne={1}
                champ={premierChamp}
                autocomplete="name"
                valeur={valeurs.signataireNom}
                onInput={changerChamp('signataireNom')}
              />
              <ChampTexteGrille
                key="pd-fonction"
                id="pd-fonction"
                testId="champ-signataire-fonction"
                libelle="Fonction du signataire"
                ratio={40}
                ligne={1}
                valeur={valeurs.signataireFonction}
                onInput={changerChamp('signataireFonction')}
              />
              <ChampTexteGrille
                key="pd-ville"
                id="pd-ville"
                testId="champ-ville-signature"
                libelle="Ville de signature"
                ratio={100}
                ligne={2}
                valeur={valeurs.villeSignature}
                onInput={changerChamp('villeSignature')}
              />
            </div>
          )}
          {erreur !== null && champErreur === null && (
            <p id={ID_ERREUR} class="kestor-compte-erreur" role="alert" data-testid="erreur-premier-demarrage">
              {erreur}
            </p>
          )}
          <div class="kestor-compte-actions">
            {valeurs.etape === 1 ? (
              <button
                key="configurer"
                type="button"
                class="kestor-compte-secondaire"
                data-testid="bouton-configurer-structure"
                onClick={() => {
                  changer({ ...valeurs, etape: 2 });
                }}
              >
                Configurer ma structure
              </button>
            ) : (
              <button
                key="precedent"
                type="button"
                class="kestor-compte-secondaire"
                data-testid="bouton-etape-precedente"
                onClick={() => {
                  changer({ ...valeurs, etape: 1 });
                }}
              >
                Précédent
              </button>
            )}
            <button
              type="submit"
              class="kestor-compte-primaire"
              data-testid="bouton-creer-proprietaire"
              disabled={enCours}
              aria-busy={enCours}
            >
              Créer le compte et démarrer
            </button>
          </div>
        </form>
      </section>
    </main>
  );
}

interface ProprietesSaisiePin {
  id: string;
  testId: string;
  valeur: string;
  onPin: (pin: string) => void;
  /** The attributes that tie the field to the error shown under it, when it is about this field. */
  erreur?: Record<string, unknown>;
}

/** A new PIN, typed as digits only. */
function SaisiePin({ id, testId, valeur, onPin, erreur = {} }: ProprietesSaisiePin) {
  return (
    <input
      id={id}
      data-testid={testId}
      type="password"
      inputMode="numeric"
      pattern="[0-9]*"
      autocomplete="new-password"
      maxLength={LONGUEUR_PIN}
      value={valeur}
      onInput={(e) => {
        onPin(saisirPin(e.currentTarget));
      }}
      {...erreur}
    />
  );
}
