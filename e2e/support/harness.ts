import { spawn, type ChildProcess } from 'node:child_process';
import { mkdtempSync, rmSync, mkdirSync, writeFileSync, chmodSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { createInterface } from 'node:readline';

const root = resolve(__dirname, '..', '..');

export interface Harness {
  url: string;
  /** Temporary HOME of the harness: its Documents folder receives saved files. */
  home: string;
  /** File where the stand-in opener writes each target it was asked to open. */
  openedLog: string;
  stop(): Promise<void>;
}

/**
 * Starts scripts/harness with every user folder in a fresh temp directory and
 * a stand-in `xdg-open` first on PATH, so that nothing is ever opened for real.
 */
export async function startHarness(options: { bridge?: boolean } = {}): Promise<Harness> {
  const home = mkdtempSync(join(tmpdir(), 'kestor-e2e-'));
  const bin = join(home, 'bin');
  mkdirSync(bin);
  const openedLog = join(home, 'ouverts.log');
  writeFileSync(join(bin, 'xdg-open'), `#!/bin/sh\nprintf '%s\\n' "$1" >> '${openedLog}'\n`);
  chmodSync(join(bin, 'xdg-open'), 0o755);

  const env: NodeJS.ProcessEnv = {
    ...process.env,
    HOME: home,
    XDG_DATA_HOME: join(home, 'data'),
    XDG_CACHE_HOME: join(home, 'cache'),
    XDG_CONFIG_HOME: join(home, 'config'),
    PATH: `${bin}:${process.env.PATH ?? ''}`,
    KESTOR_HARNESS_NO_BUILD: process.env.KESTOR_HARNESS_NO_BUILD ?? '1',
  };
  delete env.USERPROFILE;
  delete env.LOCALAPPDATA;

  const args = options.bridge === false ? ['--no-bridge'] : [];
  const child: ChildProcess = spawn(join(root, 'scripts', 'harness'), args, { env, stdio: ['ignore', 'pipe', 'inherit'] });
  const firstLine = await new Promise<string>((resolveLine, reject) => {
    const lines = createInterface({ input: child.stdout! });
    lines.once('line', (line) => resolveLine(line));
    child.once('exit', (code) => reject(new Error(`kestor-harness ended (${code}) before printing its address`)));
  });
  if (!/^http:\/\/127\.0\.0\.1:\d+\/$/.test(firstLine)) throw new Error(`unexpected first line: ${firstLine}`);

  return {
    url: firstLine,
    home,
    openedLog,
    async stop() {
      if (child.exitCode === null) {
        const ended = new Promise((r) => child.once('exit', r));
        child.kill('SIGTERM');
        await ended;
      }
      rmSync(home, { recursive: true, force: true });
    },
  };
}
