import { IDENTITE } from '../records/catalogue';

/** Face shown until the client has loaded its state. */
export function EcranChargement() {
  return (
    <main class="kestor-chargement" data-testid="ecran-chargement" aria-busy="true">
      <img class="kestor-chargement-logo" src="./medias/logos/kestor-plumora.svg" alt="" width={96} height={96} />
      <p>{`Chargement de ${IDENTITE.nom}...`}</p>
    </main>
  );
}
