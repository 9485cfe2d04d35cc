import { cleanup, render, screen } from '@testing-library/preact';
import { afterEach, expect, it, vi } from 'vitest';
import { ecranDiffere } from './ecranDiffere';

afterEach(cleanup);

function Salut({ nom }: { nom: string }) {
  return <p data-testid="salut">{`Bonjour ${nom}`}</p>;
}

it('shows the screen with its properties once loaded, and loads it only once', async () => {
  const charger = vi.fn(() => Promise.resolve(Salut));
  const Differe = ecranDiffere(charger, (texte) => <p>{texte}</p>);

  const premier = render(<Differe nom="Awa" />);
  expect(premier.container.textContent).toBe('');
  expect((await screen.findByTestId('salut')).textContent).toBe('Bonjour Awa');
  premier.unmount();

  // Coming back: drawn at the first render, without a second import.
  render(<Differe nom="Moussa" />);
  expect(screen.getByTestId('salut').textContent).toBe('Bonjour Moussa');
  expect(charger).toHaveBeenCalledTimes(1);
});

it('draws the failure in place of the screen, with the error’s text', async () => {
  const Differe = ecranDiffere<{ nom: string }>(
    () => Promise.reject(new Error('module introuvable')),
    (texte) => <p role="alert">{`Écran indisponible : ${texte}`}</p>,
  );
  render(<Differe nom="Awa" />);
  expect((await screen.findByRole('alert')).textContent).toBe('Écran indisponible : module introuvable');
  expect(screen.queryByTestId('salut')).toBeNull();
});
