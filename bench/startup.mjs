// Start-up benchmark helper, run by bench/startup.sh under Xvfb.
// For each run: spawn the host, read the wall-clock time at which its page
// reached DOMContentLoaded (printed by the automation build when
// KESTOR_BENCH_STARTUP is set), and sample the resident memory of the host
// and all its descendants (WebKit's web and network processes) every 50 ms
// until 2 s after that moment.
import { spawn } from 'node:child_process';
import { readFileSync, readdirSync } from 'node:fs';
import { createInterface } from 'node:readline';

const binary = process.argv[2];
const runs = Number(process.argv[3] ?? 5);
const SAMPLE_MS = 50;
const SETTLE_MS = 2000;
const TIMEOUT_MS = 30_000;

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const now = () => performance.timeOrigin + performance.now();

function read(path) {
  try {
    return readFileSync(path, 'utf8');
  } catch {
    return '';
  }
}

function descendants(pid) {
  const all = [pid];
  for (let i = 0; i < all.length; i++) {
    let tasks = [];
    try {
      tasks = readdirSync(`/proc/${all[i]}/task`);
    } catch {
      continue;
    }
    for (const task of tasks) {
      for (const child of read(`/proc/${all[i]}/task/${task}/children`).split(' ')) {
        if (child.trim()) all.push(Number(child));
      }
    }
  }
  return all;
}

function alive(pid) {
  const state = read(`/proc/${pid}/stat`).split(') ')[1];
  return state !== undefined && !state.startsWith('Z');
}

// RSS counts the shared WebKit libraries once per process; PSS splits shared
// pages between the processes that map them, so its sum is the real cost.
function memoryKiB(pid) {
  const rollup = read(`/proc/${pid}/smaps_rollup`);
  const field = (name) => Number(rollup.match(new RegExp(`^${name}:\\s+(\\d+) kB`, 'm'))?.[1] ?? 0);
  return { rss: field('Rss'), pss: field('Pss') };
}

async function once() {
  const start = now();
  const host = spawn(binary, [], { stdio: ['ignore', 'pipe', 'ignore'] });
  const exited = new Promise((resolve) => host.once('exit', resolve));
  let domContentLoaded;
  createInterface({ input: host.stdout }).on('line', (line) => {
    const match = line.match(/^kestor-bench dom-content-loaded-epoch-ms=(\d+)/);
    if (match) domContentLoaded = Number(match[1]);
  });

  let peakRss = 0;
  let peakPss = 0;
  let processes = 0;
  for (;;) {
    const pids = descendants(host.pid);
    const samples = pids.map(memoryKiB);
    peakRss = Math.max(peakRss, samples.reduce((sum, m) => sum + m.rss, 0));
    peakPss = Math.max(peakPss, samples.reduce((sum, m) => sum + m.pss, 0));
    processes = Math.max(processes, pids.length);
    if (domContentLoaded !== undefined && now() > domContentLoaded + SETTLE_MS) break;
    if (now() - start > TIMEOUT_MS || host.exitCode !== null) {
      host.kill('SIGKILL');
      throw new Error('the page never reported DOMContentLoaded (automation build? KESTOR_BENCH_STARTUP?)');
    }
    await sleep(SAMPLE_MS);
  }
  const helpers = descendants(host.pid).slice(1);
  host.kill('SIGTERM');
  await exited;
  // WebKit's helpers leave on their own once the host is gone; wait so that
  // runs do not overlap.
  for (let i = 0; i < 100 && helpers.some(alive); i++) await sleep(SAMPLE_MS);
  return { startupMs: domContentLoaded - start, rssMiB: peakRss / 1024, pssMiB: peakPss / 1024, processes };
}

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};

// The first start creates the web data folders and fills WebKit's caches; a
// user's every later start is a warm one, so that one is not counted.
await once();
const results = [];
for (let i = 1; i <= runs; i++) {
  const result = await once();
  results.push(result);
  console.log(
    `run ${i}: start → DOMContentLoaded ${result.startupMs.toFixed(0)} ms, peak RSS sum ` +
      `${result.rssMiB.toFixed(1)} MiB, peak PSS sum ${result.pssMiB.toFixed(1)} MiB (${result.processes} processes)`,
  );
}
const column = (key) => median(results.map((r) => r[key]));
console.log(
  `median of ${runs}: start → DOMContentLoaded ${column('startupMs').toFixed(0)} ms, ` +
    `peak RSS sum ${column('rssMiB').toFixed(1)} MiB, peak PSS sum ${column('pssMiB').toFixed(1)} MiB`,
);
