// The little of W3C WebDriver the real-window benchmark needs, spoken to
// WebKitWebDriver on 127.0.0.1. One driver process per profile: the window it
// launches inherits the driver's environment, hence its HOME and web data.
// The window smoke test speaks to its driver through the same requests.
import { spawn } from 'node:child_process';
import { createServer } from 'node:net';

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

/** A port free on 127.0.0.1 at the time of asking. */
export function portLibre() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

/** One WebDriver command; a refusal becomes an error that names the command. */
export async function requeteWebDriver(base, methode, chemin, corps, delaiMs) {
  const reponse = await fetch(base + chemin, {
    method: methode,
    signal: AbortSignal.timeout(delaiMs),
    headers: corps === undefined ? {} : { 'Content-Type': 'application/json' },
    body: corps === undefined ? undefined : JSON.stringify(corps),
  });
  const charge = await reponse.json().catch(() => ({}));
  if (!reponse.ok) {
    const { error, message } = charge.value ?? {};
    throw new Error(`${methode} ${chemin} → ${reponse.status} ${error ?? ''}: ${message ?? JSON.stringify(charge)}`);
  }
  return charge.value;
}

/** Waits until the driver behind `requete` says it is ready. */
export async function attendrePret(requete, delaiMs) {
  const limite = Date.now() + delaiMs;
  for (;;) {
    try {
      if ((await requete('GET', '/status')).ready) return;
    } catch (e) {
      if (Date.now() > limite) throw new Error(`WebKitWebDriver ne répond pas : ${e.message}`);
    }
    await sleep(100);
  }
}

export class Pilote {
  /** Starts WebKitWebDriver with `env` and waits until it answers. */
  static async demarrer(chemin, env) {
    const port = await portLibre();
    const processus = spawn(chemin, [`--port=${port}`, '--host=local'], { env, stdio: ['ignore', 'ignore', 'inherit'] });
    const pilote = new Pilote(`http://127.0.0.1:${port}`, processus);
    await attendrePret((methode, chemin) => pilote.requete(methode, chemin), 10_000);
    return pilote;
  }

  constructor(base, processus) {
    this.base = base;
    this.processus = processus;
  }

  requete(methode, chemin, corps) {
    return requeteWebDriver(this.base, methode, chemin, corps, 600_000);
  }

  /** Launches the window (the driver spawns `binaire`). */
  async session(binaire) {
    const valeur = await this.requete('POST', '/session', {
      capabilities: { alwaysMatch: { 'webkitgtk:browserOptions': { binary: binaire, args: [] } } },
    });
    const session = new Session(this, valeur.sessionId);
    // Seeding runs for minutes in one script call.
    await session.appel('POST', '/timeouts', { script: 600_000 });
    return session;
  }

  async arreter() {
    if (this.processus.exitCode !== null) return;
    const fin = new Promise((resolve) => this.processus.once('exit', resolve));
    this.processus.kill('SIGTERM');
    await fin;
  }
}

export class Session {
  constructor(pilote, id) {
    this.pilote = pilote;
    this.chemin = `/session/${id}`;
  }

  appel(methode, chemin, corps) {
    return this.pilote.requete(methode, this.chemin + chemin, corps);
  }

  executer(script, ...args) {
    return this.appel('POST', '/execute/sync', { script, args });
  }

  /** The script receives the WebDriver callback as its last argument. */
  executerAsync(script, ...args) {
    return this.appel('POST', '/execute/async', { script, args });
  }

  async element(css) {
    return Object.values(await this.appel('POST', '/element', { using: 'css selector', value: css }))[0];
  }

  async taper(css, texte) {
    await this.appel('POST', `/element/${await this.element(css)}/value`, { text: texte });
  }

  async cliquer(css) {
    await this.appel('POST', `/element/${await this.element(css)}/click`, {});
  }

  /** Polls until `css` matches an element of the page. */
  async attendre(css, delaiMs = 60_000) {
    const limite = Date.now() + delaiMs;
    for (;;) {
      const present = await this.executer('return document.querySelector(arguments[0]) !== null;', css).catch(() => false);
      if (present) return;
      if (Date.now() > limite) throw new Error(`${css} n'apparaît pas`);
      await sleep(50);
    }
  }

  fermer() {
    return this.appel('DELETE', '');
  }
}
