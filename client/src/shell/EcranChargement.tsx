import { IDENTITE } from '../records/catalogue';

/** Face shown until the client has loaded its state, or why it could not. */
export function EcranChargement({ erreur }: { erreur?: string } = {}) {
  return (
    <main class="kestor-chargement" data-testid="ecran-chargement" aria-busy={erreur === undefined}>
      <img class="kestor-chargement-logo" src="./medias/logos/kestor-plumora.svg" alt="" width={96} height={96} />
      <p>{`Chargement de ${IDENTITE.nom}...`}</p>
      {erreur !== undefined && (
        <p class="kestor-message kestor-message-erreur" role="alert">
          {erreur}
        </p>
      )}
    </main>
  );
}
