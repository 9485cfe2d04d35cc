import { render } from 'preact';
import '../assets/kestor.css';
import '../assets/cadre.css';
import { App } from './App';

const racine = document.getElementById('root');
if (racine !== null) {
  render(<App />, racine);
}
