import 'fake-indexeddb/auto';
import { cleanup, render, screen } from '@testing-library/preact';
import { afterEach, expect, it } from 'vitest';
import { App } from './App';

afterEach(cleanup);

it('shows the loading face, then the first-start screen of a new device', async () => {
  render(<App />);
  expect(screen.getByTestId('ecran-chargement').textContent).toBe('Chargement de KESTOR Plumora...');
  expect(await screen.findByTestId('bouton-creer-proprietaire')).toBeTruthy();
  expect(screen.getByTestId('entete-reduit')).toBeTruthy();
});
