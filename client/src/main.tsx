import { render } from 'preact';
import '../assets/kestor.css';
import { App } from './App';

const racine = document.getElementById('root');
if (racine !== null) {
  render(<App />, racine);
}
