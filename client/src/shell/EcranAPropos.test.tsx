import { cleanup, render, screen } from '@testing-library/preact';
import { afterEach, expect, it } from 'vitest';
import { IDENTITE } from '../records/catalogue';
import { NOM_RESPONSABLE, SITE_EDITEUR, SLOGAN_EDITEUR, TITRE_RESPONSABLE } from '../host/editeur';
import { EcranAPropos } from './EcranAPropos';

afterEach(cleanup);

it('présente l’application et son éditeur', () => {
  render(<EcranAPropos />);
  const ecran = screen.getByTestId('ecran-apropos');
  expect(screen.getByRole('heading', { level: 2 }).textContent).toBe('À propos — KESTOR Plumora');
  expect(screen.getByText('Version publique 1.0.1')).toBeTruthy();
  expect(screen.getByText(IDENTITE.finalite)).toBeTruthy();
  expect(ecran.textContent).toContain('Version publique : 1.0.1');
  expect(ecran.textContent).toContain('Assistance officielle KESTOR (WhatsApp) : +242060000000');
  expect(ecran.textContent).toContain(`Portail officiel : ${SITE_EDITEUR}`);
  expect(screen.getByAltText('Logo HDR KESTOR Plumora').getAttribute('src')).toBe('./favicon.svg');
  expect(screen.getByAltText('Logo officiel KESTOR')).toBeTruthy();

  const carte = screen.getByTestId('carte-editeur');
  expect(carte.textContent).toContain('Éditeur officiel');
  expect(carte.textContent).toContain(SLOGAN_EDITEUR);
  expect(carte.textContent).toContain('POUR KESTOR');
  expect(carte.textContent).toContain(TITRE_RESPONSABLE);
  expect(carte.textContent).toContain(NOM_RESPONSABLE);
  expect(screen.getByAltText('Signature officielle du Manager KESTOR').getAttribute('src')).toMatch(/^data:image\/svg\+xml/);
  expect(screen.getByAltText('Cachet circulaire officiel KESTOR').getAttribute('width')).toBe('98');
});
