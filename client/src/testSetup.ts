/**
 * Runs before every unit test file. Waits are sized for a heavily loaded
 * machine (a tenfold slow-down), and a fake host never outlives its test: a
 * test that fails on a time-out would otherwise hand its stub to the next.
 */
import { configure } from '@testing-library/preact';
import { afterEach } from 'vitest';

configure({ asyncUtilTimeout: 15_000 });

afterEach(() => {
  // Some files run in Node's environment, without a window.
  if (typeof window !== 'undefined') delete window.kestor;
});
