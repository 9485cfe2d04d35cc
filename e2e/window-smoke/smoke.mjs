// Smoke test of the real window: WebKitWebDriver launches the automation build
// of kestor-plumora and drives its main window over W3C WebDriver. Run it
// through scripts/window-smoke, which provides Xvfb and a throw-away HOME.
import { spawn, execFileSync } from 'node:child_process';
import { randomUUID } from 'node:crypto';
import { existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:net';
import { join } from 'node:path';

const binary = process.env.KESTOR_BINARY;
const driverPath = process.env.WEBKIT_WEBDRIVER ?? '/usr/bin/WebKitWebDriver';
const artifacts = process.env.KESTOR_ARTIFACTS;
const home = process.env.HOME;
const MOUNT_TIMEOUT_MS = 20_000;
// WebKitWebDriver waits for ever on a binary that refuses automation.
const REQUEST_TIMEOUT_MS = 60_000;

if (!binary || !existsSync(binary)) fail(`kestor-plumora introuvable : ${binary ?? '(KESTOR_BINARY non défini)'}`);
if (!existsSync(driverPath)) fail(`${driverPath} absent (paquet webkit2gtk-driver)`);
if (!artifacts || !home) fail('KESTOR_ARTIFACTS et HOME doivent être définis');

function fail(message) {
  console.error(`window-smoke: ${message}`);
  process.exit(2);
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

class WebDriver {
  constructor(base) {
    this.base = base;
  }

  async request(method, path, body) {
    const response = await fetch(this.base + path, {
      method,
      signal: AbortSignal.timeout(REQUEST_TIMEOUT_MS),
      headers: body === undefined ? {} : { 'Content-Type': 'application/json' },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const payload = await response.json().catch(() => ({}));
    if (!response.ok) {
      const { error, message } = payload.value ?? {};
      throw new Error(`${method} ${path} → ${response.status} ${error ?? ''}: ${message ?? JSON.stringify(payload)}`);
    }
    return payload.value;
  }

  async waitReady(timeoutMs) {
    const deadline = Date.now() + timeoutMs;
    for (;;) {
      try {
        if ((await this.request('GET', '/status')).ready) return;
      } catch (e) {
        if (Date.now() > deadline) throw new Error(`WebKitWebDriver ne répond pas : ${e.message}`);
      }
      await sleep(100);
    }
  }

  async newSession() {
    try {
      const value = await this.request('POST', '/session', {
        capabilities: { alwaysMatch: { 'webkitgtk:browserOptions': { binary, args: [] } } },
      });
      return new Session(this, value.sessionId);
    } catch (e) {
      throw new Error(`pas de session WebDriver (binaire construit avec KESTOR_AUTOMATION=ON ?) : ${e.message}`);
    }
  }
}

class Session {
  constructor(driver, id) {
    this.driver = driver;
    this.path = `/session/${id}`;
  }

  call(method, path, body) {
    return this.driver.request(method, this.path + path, body);
  }

  execute(script, ...args) {
    return this.call('POST', '/execute/sync', { script, args });
  }

  // The script receives the WebDriver callback as its last argument.
  executeAsync(script, ...args) {
    return this.call('POST', '/execute/async', { script, args });
  }

  async invoke(cmd, args) {
    return this.executeAsync(
      `const done = arguments[arguments.length - 1];
       window.kestor.invoke(arguments[0], arguments[1]).then(
         (result) => done({ ok: true, result }),
         (error) => done({ ok: false, message: error instanceof Error ? error.message : String(error) }));`,
      cmd,
      args,
    );
  }

  async element(css) {
    const found = await this.call('POST', '/element', { using: 'css selector', value: css });
    return Object.values(found)[0];
  }

  async type(css, text) {
    await this.call('POST', `/element/${await this.element(css)}/value`, { text });
  }

  async click(css) {
    await this.call('POST', `/element/${await this.element(css)}/click`, {});
  }

  // The client renders into #root once its module script has run.
  async waitMounted() {
    const deadline = Date.now() + MOUNT_TIMEOUT_MS;
    for (;;) {
      const state = await this.execute(
        `const root = document.getElementById('root');
         return { url: location.href, children: root ? root.childElementCount : -1,
                  text: root ? root.textContent.trim().slice(0, 80) : '',
                  bridge: typeof (window.kestor && window.kestor.invoke) };`,
      );
      if (state.children > 0) return state;
      if (Date.now() > deadline) throw new Error(`le client n'a rien monté dans #root : ${JSON.stringify(state)}`);
      await sleep(100);
    }
  }

  close() {
    return this.call('DELETE', '');
  }
}

// Native X11 windows whose title is exactly `title`, with their sizes.
function windowsTitled(title) {
  const tree = execFileSync('xwininfo', ['-root', '-tree'], { encoding: 'utf8' });
  return tree
    .split('\n')
    .map((line) => line.match(/^\s*0x[0-9a-f]+ "(.*)": \(.*\)\s+(\d+)x(\d+)\+/))
    .filter((m) => m && m[1] === title)
    .map((m) => ({ width: Number(m[2]), height: Number(m[3]) }));
}

const results = [];
async function check(name, body) {
  try {
    await body();
    results.push({ name, ok: true });
    console.log(`ok   - ${name}`);
  } catch (e) {
    results.push({ name, ok: false });
    console.log(`FAIL - ${name}\n       ${e.message.replaceAll('\n', '\n       ')}`);
  }
}

function expect(condition, message) {
  if (!condition) throw new Error(message);
}

const STORE_SCRIPT = `
  const [key, value, done] = arguments;
  localStorage.setItem(key, value);
  const open = indexedDB.open('kestor-window-smoke', 1);
  open.onupgradeneeded = () => open.result.createObjectStore('valeurs');
  open.onerror = () => done('ouverture : ' + open.error);
  open.onsuccess = () => {
    const tx = open.result.transaction('valeurs', 'readwrite');
    tx.objectStore('valeurs').put(value, key);
    tx.oncomplete = () => { open.result.close(); done('ok'); };
    tx.onerror = () => done('écriture : ' + tx.error);
  };`;

const READ_SCRIPT = `
  const [key, done] = arguments;
  const stored = localStorage.getItem(key);
  const open = indexedDB.open('kestor-window-smoke', 1);
  open.onupgradeneeded = () => open.result.createObjectStore('valeurs');
  open.onerror = () => done({ stored, indexed: 'ouverture : ' + open.error });
  open.onsuccess = () => {
    const get = open.result.transaction('valeurs').objectStore('valeurs').get(key);
    get.onsuccess = () => { open.result.close(); done({ stored, indexed: get.result ?? null }); };
    get.onerror = () => done({ stored, indexed: 'lecture : ' + get.error });
  };`;

async function main() {
  mkdirSync(artifacts, { recursive: true });
  const port = await freePort();
  const driverProcess = spawn(driverPath, [`--port=${port}`, '--host=local'], { stdio: ['ignore', 'inherit', 'inherit'] });
  const driver = new WebDriver(`http://127.0.0.1:${port}`);
  const storageKey = 'kestor-window-smoke';
  const storageValue = randomUUID();
  let session;
  try {
    await driver.waitReady(10_000);
    session = await driver.newSession();

    await check('la page du client est montée dans la fenêtre', async () => {
      const state = await session.waitMounted();
      expect(state.url === 'kestor://app/index.html', `adresse inattendue : ${state.url}`);
      expect(state.bridge === 'function', `window.kestor.invoke absent (${state.bridge})`);
      console.log(`       #root : « ${state.text} »`);
    });

    await check('les images du client se chargent depuis le schéma kestor', async () => {
      const images = await session.executeAsync(
        `const done = arguments[arguments.length - 1];
         Promise.all([...document.images].map((img) => img.decode().then(() => img.naturalWidth, () => 0)))
           .then(done);`,
      );
      expect(images.length > 0 && images.every((w) => w > 0), `largeurs des images : ${JSON.stringify(images)}`);
    });

    await check('la fenêtre native s’appelle « KESTOR Plumora » et mesure 1200×800', async () => {
      const windows = windowsTitled('KESTOR Plumora');
      expect(windows.length === 1, `fenêtres trouvées : ${JSON.stringify(windows)}`);
      expect(windows[0].width === 1200 && windows[0].height === 800, `taille : ${JSON.stringify(windows[0])}`);
      const screenshot = await session.call('GET', '/screenshot');
      writeFileSync(join(artifacts, 'window-smoke.png'), Buffer.from(screenshot, 'base64'));
    });

    // The page's meta element repeats the policy without script hashes, so a
    // violation quoting a hash can only come from the host's HTTP header.
    await check('la politique de sécurité de l’en-tête HTTP s’applique à la page', async () => {
      const policies = await session.executeAsync(
        `const done = arguments[0];
         const seen = [];
         document.addEventListener('securitypolicyviolation', (e) => seen.push(e.originalPolicy));
         const img = document.createElement('img');
         img.src = 'https://exemple.invalid/refus.png';
         document.body.appendChild(img);
         setTimeout(() => { img.remove(); done(seen); }, 500);`,
      );
      expect(policies.some((p) => p.includes("'sha256-")), `politiques en cause : ${JSON.stringify(policies)}`);
    });

    await check('le schéma kestor décode le chemin et ignore requête et fragment', async () => {
      const answers = await session.executeAsync(
        `const done = arguments[0];
         const read = (url) => fetch(url).then(async (r) =>
           ({ status: r.status, type: r.headers.get('content-type'), head: (await r.text()).slice(0, 200) }));
         Promise.all([read('/icones/recherche%2Esvg?v=1#haut'), read('/rejoindre-equipe?code=123456')])
           .then(done, (e) => done({ erreur: String(e) }));`,
      );
      expect(Array.isArray(answers), `fetch : ${answers.erreur}`);
      const [icon, route] = answers;
      expect(icon.status === 200 && icon.type.startsWith('image/svg+xml') && icon.head.includes('<svg'),
        `icône : ${JSON.stringify(icon)}`);
      expect(route.status === 200 && route.type.startsWith('text/html') && route.head.includes('<!doctype html'),
        `route du client : ${JSON.stringify(route)}`);
    });

    await check('enregistrer_fichier_local écrit le fichier sous Documents et rend son chemin', async () => {
      const content = 'a;b\r\n';
      const answer = await session.invoke('enregistrer_fichier_local', {
        dossierApp: 'KESTOR Plumora',
        nomFichier: 'essai.csv',
        contenuBase64: Buffer.from(content).toString('base64'),
        ouvrirApres: false,
      });
      const expected = join(home, 'Documents', 'KESTOR Plumora', 'essai.csv');
      expect(answer.ok, `rejeté : ${answer.message}`);
      expect(answer.result === expected, `chemin rendu : ${answer.result}, attendu : ${expected}`);
      const written = readFileSync(expected);
      expect(written.equals(Buffer.from(content)), `contenu : ${JSON.stringify(written.toString('latin1'))}`);
    });

    await check('un argument manquant rejette l’appel en nommant l’argument', async () => {
      const answer = await session.invoke('enregistrer_fichier_local', {
        dossierApp: 'KESTOR Plumora',
        contenuBase64: 'YQ==',
        ouvrirApres: false,
      });
      expect(!answer.ok, `résolu avec ${JSON.stringify(answer.result)}`);
      expect(answer.message.includes('nomFichier'), `message : ${answer.message}`);
    });

    await check('la fenêtre ne descend pas sous 360×560', async () => {
      const rect = await session.call('POST', '/window/rect', { width: 200, height: 300 });
      expect(rect.width === 360 && rect.height === 560, `taille obtenue : ${rect.width}×${rect.height}`);
    });

    await check('premier démarrage jusqu’au tableau de bord dans la fenêtre', async () => {
      await session.call('POST', '/window/rect', { width: 1200, height: 800 });
      await session.type('[data-testid="champ-pin"]', '482913');
      await session.click('[data-testid="bouton-creer-proprietaire"]');
      // PBKDF2 with 600 000 iterations runs before the dashboard appears.
      const deadline = Date.now() + 20_000;
      let titre = null;
      while (titre === null && Date.now() < deadline) {
        titre = await session.execute(
          `const h = document.querySelector('[data-testid="accueil"] h1'); return h ? h.textContent : null;`,
        );
        if (titre === null) await sleep(200);
      }
      expect(titre === 'Tableau de bord — Mon Entreprise', `titre du tableau de bord : ${titre}`);
    });

    let stored = 'non écrit';
    try {
      stored = await session.executeAsync(STORE_SCRIPT, storageKey, storageValue);
    } finally {
      await session.close();
      session = undefined;
    }

    await check('localStorage et IndexedDB survivent à la fermeture de la fenêtre', async () => {
      expect(stored === 'ok', `écriture avant fermeture : ${stored}`);
      session = await driver.newSession();
      await session.waitMounted();
      const read = await session.executeAsync(READ_SCRIPT, storageKey);
      expect(read.stored === storageValue, `localStorage après redémarrage : ${read.stored}`);
      expect(read.indexed === storageValue, `IndexedDB après redémarrage : ${read.indexed}`);
    });
  } catch (e) {
    results.push({ name: 'session WebDriver', ok: false });
    console.log(`FAIL - session WebDriver\n       ${e.message}`);
  } finally {
    if (session) await session.close().catch(() => {});
    driverProcess.kill('SIGTERM');
  }

  const failed = results.filter((r) => !r.ok).length;
  console.log(`window-smoke: ${results.length - failed} passed, ${failed} failed`);
  process.exitCode = failed === 0 ? 0 : 1;
}

await main();
