/** Small pieces shared by the module screen's views. */
import { couleurStatut } from '../records/presentation';

/** An interface icon from "./icones/", decorative: its button carries the name. */
export function Icone({ nom, taille = 18 }: { nom: string; taille?: number }) {
  return <img class="kestor-icone" src={`./icones/${nom}.svg`} alt="" aria-hidden="true" width={taille} height={taille} />;
}

export function BadgeStatut({ statut }: { statut: string }) {
  const couleur = couleurStatut(statut);
  return <span class={`kestor-ws-badge${couleur === '' ? '' : ` kestor-ws-badge-${couleur}`}`}>{statut}</span>;
}

export function BadgeExemple({ court = false }: { court?: boolean }) {
  return (
    <span class="kestor-ws-badge kestor-ws-badge-exemple" title="Enregistrement d'exemple">
      {court ? 'EX' : 'EXEMPLE'}
    </span>
  );
}
