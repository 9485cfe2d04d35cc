import { cleanup, fireEvent, render, screen } from '@testing-library/preact';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { SelecteurOrientation } from './SelecteurOrientation';

afterEach(cleanup);

describe('orientation selector', () => {
  it('shows the checked orientation as the primary radio and reports a click', () => {
    const onChange = vi.fn();
    render(<SelecteurOrientation orientation="landscape" type="fiche" onChange={onChange} prefixe="param-orientation-fiche" />);
    const groupe = screen.getByRole('radiogroup', { name: 'Orientation du document A4 (impression et PDF)' });
    expect(groupe.dataset.testid).toBe('param-orientation-fiche-selecteur');
    expect(groupe.textContent).toBe('Orientation :PortraitPaysage(Recommandé : Portrait)');
    const paysage = screen.getByTestId('param-orientation-fiche-landscape');
    const portrait = screen.getByTestId('param-orientation-fiche-portrait');
    expect([paysage.getAttribute('aria-checked'), paysage.classList.contains('primaire')]).toEqual(['true', true]);
    expect([portrait.getAttribute('aria-checked'), portrait.classList.contains('primaire')]).toEqual(['false', false]);
    fireEvent.click(portrait);
    expect(onChange).toHaveBeenCalledWith('portrait');
  });

  it('drops the recommendation in its compact form and uses the default prefix', () => {
    render(<SelecteurOrientation orientation="portrait" type="liste" onChange={vi.fn()} compact />);
    expect(screen.getByTestId('orientation-selecteur').textContent).toBe('Orientation :PortraitPaysage');
    expect(screen.getByTestId('orientation-selecteur').classList.contains('compact')).toBe(true);
  });
});
