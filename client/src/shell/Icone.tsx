/** Interface icon: one SVG of `./icones/`, decorative (the control carries the name). */

export interface ProprietesIcone {
  nom: string;
  taille?: number;
}

export function Icone({ nom, taille = 20 }: ProprietesIcone) {
  const fichier = nom.endsWith('.svg') ? nom : `${nom}.svg`;
  return (
    <img
      class="kestor-icone"
      src={`./icones/${fichier}`}
      alt=""
      aria-hidden="true"
      width={taille}
      height={taille}
    />
  );
}
