import { cleanup, render, screen } from '@testing-library/preact';
import { afterEach, expect, it } from 'vitest';
import { App } from './App';

afterEach(cleanup);

it('shows the loading face', () => {
  render(<App />);
  expect(screen.getByTestId('ecran-chargement').textContent).toBe('Chargement de KESTOR Plumora...');
  expect(screen.getByText('Chargement de KESTOR Plumora...')).toBeTruthy();
});
