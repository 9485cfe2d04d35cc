import { EcranChargement } from './shell/EcranChargement';

/** Application root. For now only the loading face exists. */
export function App() {
  return <EcranChargement />;
}
