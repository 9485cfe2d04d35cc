/**
 * Stand-in for a screen that is built later (module screen, settings,
 * team, training): the frame can already navigate to it.
 */
export function EcranAVenir({ ecran, titre }: { ecran: string; titre: string }) {
  return (
    <section class="kestor-carte" data-testid={`ecran-${ecran}`} data-a-venir="true">
      <h2>{titre}</h2>
      <p class="kestor-texte-doux">Cet écran arrive dans une prochaine version de l'application.</p>
    </section>
  );
}
