/**
 * The team screen: LAN sharing switch and connected devices, collaborator
 * accounts and their fifteen-minute invitations, code check, sync packages.
 */
import { useEffect, useState } from 'preact/hooks';
import '../../../assets/equipe.css';
import { exporterPaquet } from '../../backup/paquet';
import { texteErreur } from '../../host/bridge';
import { ouvrirWhatsApp } from '../../host/whatsapp';
import { IDENTITE } from '../../records/catalogue';
import type { Contexte } from '../../records/contexte';
import { paysParCode, type ProfilOrganisation } from '../../records/profil';
import { libelleRole, libelleSelectionRole, ROLES_ATTRIBUABLES, type Role } from '../../records/roles';
import { estActif, lireComptes, type Compte } from '../../shell/compte/comptes';
import { ChampGrille, ChampTexteGrille } from '../../shell/compte/ChampGrille';
import { Icone } from '../../shell/Icone';
import type { PartageProprietaire } from '../proprietaire/usePartage';
import type { SessionWifi, StatutServeur } from '../proprietaire/commandes';
import { imageQrEntiere } from '../qr';
import { basculerAcces, creerCollaborateur, inviterCollaborateur, validerCode, type Horloge } from './collaborateurs';
import { baseAtteignable, baseStockee, lienInvitation, messageInvitation, type Invitation } from './invitations';

export interface ProprietesEcranEquipe {
  ctx: Contexte;
  /** The signed-in account: journal user and the invitation's signature. */
  utilisateur: { identifiant: string; nom_complet: string };
  profil: ProfilOrganisation;
  partage: PartageProprietaire;
  /** Merges a package file; conflicts go to the frame's dialog. */
  onImporterPaquet: (fichier: Blob) => Promise<{ ok: boolean; message: string }>;
  /** Clock and random source; tests give their own. */
  horloge?: Horloge;
}

interface Message {
  texte: string;
  erreur: boolean;
}

const chiffres = (texte: string) => texte.replace(/\D/g, '').slice(0, 6);

function heureComplete(ms: number): string {
  return new Date(ms).toLocaleTimeString('fr-FR', { hour: '2-digit', minute: '2-digit', second: '2-digit' });
}

/** The WhatsApp recipient: none when only the country's dialling code is there. */
function destinataire(numero: string, indicatif: string): string {
  const n = numero.replace(/\D/g, '');
  return n === indicatif.replace(/\D/g, '') ? '' : n;
}

function CarteAppareils({ statut, onRevoquer }: { statut: StatutServeur; onRevoquer: (s: SessionWifi) => void }) {
  return (
    <div class="kestor-equipe-appareils" data-testid="appareils-connectes">
      <h3>{`Appareils secondaires connectés (${statut.sessions.length})`}</h3>
      {statut.sessions.length === 0 ? (
        <p class="kestor-texte-doux">
          Aucun collaborateur connecté pour le moment. Créez un collaborateur ci-dessous et partagez-lui son QR Code ou son
          lien d'invitation (15 min).
        </p>
      ) : (
        <div class="kestor-table-defilante">
          <table class="kestor-table">
            <thead>
              <tr>
                <th>Collaborateur</th>
                <th>Rôle</th>
                <th>Appareil</th>
                <th>Dernière activité</th>
                <th>Action</th>
              </tr>
            </thead>
            <tbody>
              {statut.sessions.map((s) => (
                <tr key={s.token} data-testid="ligne-appareil">
                  <td>{`${s.nom_complet} (${s.identifiant})`}</td>
                  <td>{libelleRole(s.role)}</td>
                  <td>{s.device_label}</td>
                  <td>{heureComplete(s.derniere_activite_ms)}</td>
                  <td>
                    <button type="button" class="kestor-bouton kestor-bouton-danger" onClick={() => { onRevoquer(s); }}>
                      Révoquer cet appareil
                    </button>
                  </td>
                </tr>
              ))}
            </tbody>
          </table>
        </div>
      )}
    </div>
  );
}

export function EcranEquipe(p: ProprietesEcranEquipe) {
  const { ctx, partage } = p;
  const horloge = p.horloge ?? { maintenant: ctx.maintenant };
  const indicatif = paysParCode(p.profil.paysCode).indicatif;
  const [message, setMessage] = useState<Message | null>(null);
  const [comptes, setComptes] = useState<Compte[]>([]);
  const [enCours, setEnCours] = useState(false);
  const [nom, setNom] = useState('');
  const [identifiant, setIdentifiant] = useState('');
  const [motDePasse, setMotDePasse] = useState('');
  const [pin, setPin] = useState('');
  const [role, setRole] = useState<Role>('operateur');
  const [telephone, setTelephone] = useState(`${indicatif} `);
  const [wifi, setWifi] = useState('Wi-Fi Équipe');
  const [invitation, setInvitation] = useState<Invitation | null>(null);
  const [codeSaisi, setCodeSaisi] = useState('');

  const informer = (texte: string, erreur = false) => {
    setMessage({ texte, erreur });
  };

  const recharger = async () => {
    try {
      setComptes(await lireComptes(ctx.db));
    } catch (e) {
      informer(`Lecture des comptes impossible : ${texteErreur(e)}`, true);
    }
  };

  // A pull may have brought new credentials or invitation statuses.
  useEffect(() => {
    void recharger();
  }, [partage.versionEquipe]);

  const travailler = async (travail: () => Promise<void>) => {
    if (enCours) return;
    setEnCours(true);
    try {
      await travail();
    } catch (e) {
      informer(texteErreur(e), true);
    } finally {
      setEnCours(false);
    }
  };

  const statut = partage.statut;
  const base = baseStockee(statut, window.location.origin);
  const atteignable = baseAtteignable(statut);
  const lien = invitation === null || atteignable === null ? null : lienInvitation(atteignable, invitation.code);
  const texteInvitation =
    invitation === null ? '' : messageInvitation(IDENTITE.nom, invitation, wifi, p.utilisateur.nom_complet, lien);
  const qr = lien === null ? null : imageQrEntiere(lien, 200);

  const creer = () =>
    travailler(async () => {
      const r = await creerCollaborateur(
        ctx,
        { nomComplet: nom, identifiant, motDePasse, pin, role, telephone },
        p.utilisateur.identifiant,
        base,
        horloge,
      );
      if (!r.ok) {
        informer(r.message, true);
        return;
      }
      setInvitation(r.invitation);
      setNom('');
      setIdentifiant('');
      setMotDePasse('');
      setPin('');
      await recharger();
      informer(r.message);
      await partage.pousser();
    });

  const inviter = (compte: Compte) =>
    travailler(async () => {
      const r = await inviterCollaborateur(ctx, compte, base, horloge);
      if (!r.ok) {
        informer(r.message, true);
        return;
      }
      setInvitation(r.invitation);
      informer(r.message);
      await partage.pousser();
    });

  const basculer = (compte: Compte) =>
    travailler(async () => {
      const r = await basculerAcces(ctx, compte.id, p.utilisateur.identifiant);
      if (!r.ok) {
        informer(r.message, true);
        return;
      }
      await recharger();
      // The server refuses the revoked collaborator once it has the new
      // accounts: "révoqué immédiatement" is said once they are there.
      await partage.pousser();
      informer(r.message);
      await partage.tirer();
    });

  const valider = () =>
    travailler(async () => {
      const r = await validerCode(ctx, codeSaisi, horloge.maintenant());
      if (!r.ok) {
        informer(r.message, true);
        return;
      }
      setCodeSaisi('');
      informer(r.message);
    });

  const copier = async (texte: string, reussite: string) => {
    try {
      await navigator.clipboard.writeText(texte);
      informer(reussite);
    } catch (e) {
      informer(`Copie impossible : ${texteErreur(e)}`, true);
    }
  };

  return (
    <div class="kestor-equipe" data-testid="ecran-equipe">
      <section class="kestor-carte" data-testid="carte-partage-wifi">
        <h2>Partage Wi-Fi local multi-appareils</h2>
        <p class="kestor-texte-doux">
          Transformez cet appareil maître en serveur Wi-Fi local (zéro cloud). Vos collaborateurs se connectent via leur
          navigateur ou QR Code sur le même réseau Wi-Fi.
        </p>
        <div class="kestor-equipe-interrupteur">
          <span
            class={`kestor-badge ${statut.actif ? 'kestor-badge-vert' : 'kestor-badge-gris'}`}
            data-testid="badge-serveur-wifi"
          >
            {statut.actif ? `Actif · ${statut.url_base}` : 'Serveur Wi-Fi arrêté'}
          </span>
          <button
            type="button"
            data-testid="btn-toggle-wifi"
            class={`kestor-bouton ${statut.actif ? 'kestor-bouton-danger' : 'kestor-bouton-primaire'}`}
            disabled={enCours}
            onClick={() =>
              void travailler(async () => {
                const r = await partage.basculer(p.utilisateur.identifiant);
                informer(r.texte, r.erreur);
              })
            }
          >
            <Icone nom="equipe" /> {statut.actif ? 'Arrêter le partage Wi-Fi' : 'Activer le partage Wi-Fi local'}
          </button>
        </div>
        {message !== null && (
          <div
            class={`kestor-message${message.erreur ? ' kestor-message-erreur' : ''}`}
            role={message.erreur ? 'alert' : 'status'}
            data-testid="message-equipe"
          >
            {message.texte}
          </div>
        )}
        {statut.actif && partage.erreurPoussee !== null && (
          <div class="kestor-message kestor-message-erreur" role="alert" data-testid="alerte-partage-wifi">
            {partage.erreurPoussee}
          </div>
        )}
        {statut.actif && (
          <CarteAppareils
            statut={statut}
            onRevoquer={(s) =>
              void travailler(async () => {
                informer(await partage.revoquer(s, p.utilisateur.identifiant));
              })
            }
          />
        )}
      </section>

      <form
        class="kestor-carte kestor-equipe-formulaire"
        data-testid="carte-creer-collaborateur"
        onSubmit={(e) => {
          e.preventDefault();
          void creer();
        }}
      >
        <h2>Créer un collaborateur &amp; générer son invitation (15 min)</h2>
        <div class="kestor-form-grid">
          <ChampTexteGrille
            id="collab-nom"
            testId="collab-nom"
            libelle="Nom complet *"
            ratio={50}
            ligne={1}
            valeur={nom}
            onInput={(e) => { setNom(e.currentTarget.value); }}
          />
          <ChampTexteGrille
            id="collab-id"
            testId="collab-id"
            libelle="Identifiant *"
            ratio={50}
            ligne={1}
            autocomplete="off"
            autocapitalize="none"
            valeur={identifiant}
            onInput={(e) => { setIdentifiant(e.currentTarget.value); }}
          />
          <ChampGrille id="collab-mdp" libelle="Mot de passe *" ratio={50} ligne={2}>
            <input
              id="collab-mdp"
              data-testid="collab-mdp"
              type="password"
              autocomplete="new-password"
              placeholder="6 caractères min."
              value={motDePasse}
              onInput={(e) => { setMotDePasse(e.currentTarget.value); }}
            />
          </ChampGrille>
          <ChampGrille id="collab-pin" libelle="PIN (6 chiffres) *" ratio={50} ligne={2}>
            <input
              id="collab-pin"
              data-testid="collab-pin"
              type="password"
              inputMode="numeric"
              maxLength={6}
              autocomplete="new-password"
              value={pin}
              onInput={(e) => {
                const v = chiffres(e.currentTarget.value);
                e.currentTarget.value = v;
                setPin(v);
              }}
            />
          </ChampGrille>
          <ChampGrille id="collab-role" libelle="Rôle" ratio={34} ligne={3}>
            <select id="collab-role" data-testid="collab-role" value={role} onChange={(e) => { setRole(e.currentTarget.value as Role); }}>
              {ROLES_ATTRIBUABLES.map((r) => (
                <option key={r} value={r}>
                  {libelleSelectionRole(r)}
                </option>
              ))}
            </select>
          </ChampGrille>
          <ChampGrille id="collab-whatsapp" libelle="N° WhatsApp" ratio={33} ligne={3}>
            <input
              id="collab-whatsapp"
              data-testid="collab-whatsapp"
              type="tel"
              value={telephone}
              onInput={(e) => { setTelephone(e.currentTarget.value); }}
            />
          </ChampGrille>
          <ChampTexteGrille
            id="collab-wifi"
            testId="collab-wifi"
            libelle="Nom Wi-Fi"
            ratio={33}
            ligne={3}
            valeur={wifi}
            onInput={(e) => { setWifi(e.currentTarget.value); }}
          />
        </div>
        <div class="kestor-equipe-actions">
          <button type="submit" class="kestor-bouton kestor-bouton-primaire" data-testid="btn-creer-collab" disabled={enCours}>
            Créer collaborateur &amp; invitation 15 min
          </button>
        </div>
      </form>

      {invitation !== null && (
        <section class="kestor-carte kestor-equipe-invitation" data-testid="bloc-invitation">
          <div class="kestor-equipe-invitation-texte">
            <p>
              Code d'invitation 15 minutes : <strong data-testid="code-invitation-genere">{invitation.code}</strong>
            </p>
            {lien !== null ? (
              <p>
                Lien exact : <code class="kestor-equipe-lien" data-testid="lien-invitation-genere">{lien}</code>
              </p>
            ) : (
              <p class="kestor-message" data-testid="lien-invitation-attente">
                {statut.actif
                  ? "Aucune adresse réseau local n'a été trouvée : connectez cet appareil au Wi-Fi de l'équipe, puis arrêtez et réactivez le partage Wi-Fi local pour obtenir le lien. En attendant, communiquez le code."
                  : "Activez le partage Wi-Fi local ci-dessus pour obtenir le lien que vos collaborateurs pourront ouvrir. En attendant, communiquez le code."}
              </p>
            )}
            <pre class="kestor-equipe-message" data-testid="message-invitation">
              {texteInvitation}
            </pre>
            <div class="kestor-equipe-actions">
              <button
                type="button"
                class="kestor-bouton"
                data-testid="btn-copier-lien"
                disabled={lien === null}
                onClick={() => {
                  if (lien !== null) void copier(lien, 'Lien d\'invitation exact copié dans le presse-papiers.');
                }}
              >
                Copier le lien
              </button>
              <button
                type="button"
                class="kestor-bouton"
                data-testid="btn-copier-invitation"
                onClick={() => void copier(texteInvitation, "Message d'invitation copié dans le presse-papiers.")}
              >
                Copier l'invitation
              </button>
              <button
                type="button"
                class="kestor-bouton kestor-bouton-primaire"
                data-testid="btn-whatsapp-invitation"
                onClick={() =>
                  void ouvrirWhatsApp(texteInvitation, destinataire(invitation.telephone_whatsapp, indicatif)).then((r) => {
                    informer(r.message);
                  })
                }
              >
                Envoyer sur WhatsApp
              </button>
            </div>
          </div>
          {qr !== null && (
            <figure class="kestor-equipe-qr kestor-fond-blanc">
              <img src={qr} width={176} height={176} alt={`QR Code invitation ${invitation.code}`} data-testid="qr-invitation-wifi" />
              <figcaption>Scanner pour rejoindre</figcaption>
            </figure>
          )}
        </section>
      )}

      <form
        class="kestor-carte"
        data-testid="carte-verifier-code"
        onSubmit={(e) => {
          e.preventDefault();
          void valider();
        }}
      >
        <h2>Vérifier un code d'invitation (15 minutes)</h2>
        <div class="kestor-equipe-verification">
          <input
            type="text"
            inputMode="numeric"
            maxLength={6}
            placeholder="Code à 6 chiffres"
            aria-label="Code d'invitation"
            data-testid="input-rejoindre-code"
            value={codeSaisi}
            onInput={(e) => {
              const v = chiffres(e.currentTarget.value);
              e.currentTarget.value = v;
              setCodeSaisi(v);
            }}
          />
          <button type="submit" class="kestor-bouton kestor-bouton-primaire" data-testid="btn-valider-code" disabled={enCours}>
            Valider l'invitation
          </button>
        </div>
      </form>

      <section class="kestor-carte" data-testid="carte-comptes">
        <h2>Comptes de l'équipe</h2>
        <div class="kestor-table-defilante">
          <table class="kestor-table" data-testid="table-comptes">
            <thead>
              <tr>
                <th>Identifiant</th>
                <th>Nom</th>
                <th>Rôle</th>
                <th>Premier accès</th>
                <th>Statut</th>
                <th>Actions</th>
              </tr>
            </thead>
            <tbody>
              {comptes.map((c) => {
                const proprietaire = c.role === 'proprietaire';
                const actif = estActif(c);
                return (
                  <tr key={c.id} data-testid="ligne-compte" data-identifiant={c.identifiant}>
                    <td>{c.identifiant}</td>
                    <td>{c.nom_complet}</td>
                    <td>{libelleRole(c.role)}</td>
                    <td>
                      {proprietaire ? (
                        '—'
                      ) : c.premier_acces === true ? (
                        <span class="kestor-badge kestor-badge-orange">À personnaliser</span>
                      ) : (
                        <span class="kestor-badge kestor-badge-vert">Personnalisé</span>
                      )}
                    </td>
                    <td>
                      <span class={`kestor-badge ${actif ? 'kestor-badge-vert' : 'kestor-badge-rouge'}`}>{actif ? 'Actif' : 'Révoqué'}</span>
                    </td>
                    <td class="kestor-equipe-actions-compte">
                      {proprietaire ? (
                        'Maître'
                      ) : (
                        <>
                          {actif && (
                            <button type="button" class="kestor-bouton" disabled={enCours} onClick={() => void inviter(c)}>
                              Inviter (15 min)
                            </button>
                          )}
                          <button
                            type="button"
                            class={`kestor-bouton${actif ? ' kestor-bouton-danger' : ''}`}
                            disabled={enCours}
                            onClick={() => void basculer(c)}
                          >
                            {actif ? 'Révoquer' : 'Réactiver'}
                          </button>
                        </>
                      )}
                    </td>
                  </tr>
                );
              })}
            </tbody>
          </table>
        </div>
      </section>

      <section class="kestor-carte" data-testid="carte-paquets">
        <h2>Paquets de synchronisation</h2>
        <div class="kestor-equipe-actions">
          <button
            type="button"
            class="kestor-bouton"
            data-testid="btn-exporter-paquet-sync"
            disabled={enCours}
            onClick={() =>
              void travailler(async () => {
                const r = await exporterPaquet(ctx);
                informer(r.message, !r.ok);
              })
            }
          >
            Exporter paquet sync (.json)
          </button>
          <label class="kestor-bouton kestor-equipe-fichier" data-testid="label-importer-paquet-sync">
            Importer paquet sync (.json)
            <input
              type="file"
              accept=".json,application/json"
              data-testid="input-importer-paquet-sync"
              onChange={(e) => {
                const input = e.currentTarget;
                const fichier = input.files?.[0];
                input.value = '';
                if (fichier === undefined) return;
                void travailler(async () => {
                  const r = await p.onImporterPaquet(fichier);
                  informer(r.message, !r.ok);
                });
              }}
            />
          </label>
        </div>
      </section>
    </div>
  );
}
