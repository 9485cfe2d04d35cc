/** The module screen as the frame places it. */
import { EcranModule } from '../workspace/EcranModule';
import type { ContexteEcranModule } from './Application';
import { moduleAffiche } from './liens';

export function ModuleDuCadre({ m }: { m: ContexteEcranModule }) {
  return (
    <EcranModule
      config={moduleAffiche(m.navigation.moduleActif)}
      ctx={m.ctx}
      utilisateur={m.compte.identifiant}
      role={m.compte.role}
      devise={m.profil.devise}
      structure={m.profil}
      modeFormation={m.modeFormation}
      ouverture={m.ouverture}
      onDirtyChange={m.onDirtyChange}
      onVueChange={m.onVueChange}
      onEntrainerFormulaire={m.onEntrainerFormulaire}
      onDonneesModifiees={m.onDonneesModifiees}
      tablesExternes={m.tablesExternes}
      onMutationExterne={m.onMutationExterne}
    />
  );
}
