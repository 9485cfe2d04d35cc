import { render } from 'preact';
import '../assets/kestor.css';
import '../assets/cadre.css';
import { App } from './App';
import { contexteParDefaut } from './shell/demarrage';

const racine = document.getElementById('root');
if (racine !== null) {
  // Opened before the first face is drawn, not after: WebKit starts its
  // database service on first use, which then runs beside the first layout.
  const contexte = contexteParDefaut();
  // The frame awaits it and reports a failure; until then it is not an unhandled rejection.
  contexte.catch(() => undefined);
  render(<App ouvrirContexte={() => contexte} />, racine);
}
