import type { Contexte } from './records/contexte';
import { Application } from './shell/Application';
import { ACCES_COMPTE } from './shell/accesCompte';
import { ModuleDuCadre } from './shell/ModuleDuCadre';
import { prechargerModules } from './workspace/prechargement';

/** The client: the application frame with the owner account and the module screen. */
export function App({ ouvrirContexte }: { ouvrirContexte?: () => Promise<Contexte> } = {}) {
  return (
    <Application
      acces={ACCES_COMPTE}
      ecranModule={(m) => <ModuleDuCadre m={m} />}
      prechargerModules={prechargerModules}
      {...(ouvrirContexte === undefined ? {} : { ouvrirContexte })}
    />
  );
}
