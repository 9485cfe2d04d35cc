/** Test helper: installs a fake injected host, as the desktop window would. */
import { vi } from 'vitest';
import type { KestorHost } from './bridge';

export type FauxInvoke = ReturnType<typeof vi.fn<KestorHost['invoke']>>;

export function installerHote(implementation: KestorHost['invoke']): FauxInvoke {
  const faux = vi.fn<KestorHost['invoke']>(implementation);
  window.kestor = Object.freeze({ invoke: faux });
  return faux;
}

export function retirerHote(): void {
  delete window.kestor;
}
