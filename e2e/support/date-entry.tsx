import { render } from 'preact';
import { useState } from 'preact/hooks';
import { ChampDate } from '../../client/src/records/ChampDate';

function Demo() {
  const [valeur, setValeur] = useState('');
  return (
    <div style={{ padding: '16px', maxWidth: '420px' }}>
      <ChampDate cle="date_vente" libelle="Date vente" valeur={valeur} obligatoire onChange={setValeur} />
      <output data-testid="valeur-date">{valeur}</output>
    </div>
  );
}

/** Mounts the real date field into a fresh element of the current page. */
export function monterChampDate(): void {
  const hote = document.createElement('div');
  hote.id = 'essai-date';
  document.body.prepend(hote);
  render(<Demo />, hote);
}
