// Smoke test of the real window: WebKitWebDriver launches the automation build
// of kestor-plumora and drives its main window over W3C WebDriver. Run it
// through scripts/window-smoke, which provides Xvfb and a throw-away HOME.
import { spawn, execFileSync } from 'node:child_process';
import { randomUUID } from 'node:crypto';
import { existsSync, mkdirSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { attendrePret, portLibre, requeteWebDriver } from '../../bench/window/webdriver.mjs';

const binary = process.env.KESTOR_BINARY;
const driverPath = process.env.WEBKIT_WEBDRIVER ?? '/usr/bin/WebKitWebDriver';
const artifacts = process.env.KESTOR_ARTIFACTS;
const home = process.env.HOME;
// Where the stand-in for xdg-open writes down what the window asked to open.
const openedLog = process.env.KESTOR_OPENED_LOG;
const MOUNT_TIMEOUT_MS = 20_000;
// WebKitWebDriver waits for ever on a binary that refuses automation.
const REQUEST_TIMEOUT_MS = 60_000;

if (!binary || !existsSync(binary)) fail(`kestor-plumora introuvable : ${binary ?? '(KESTOR_BINARY non défini)'}`);
if (!existsSync(driverPath)) fail(`${driverPath} absent (paquet webkit2gtk-driver)`);
if (!artifacts || !home || !openedLog) fail('KESTOR_ARTIFACTS, HOME et KESTOR_OPENED_LOG doivent être définis');

function fail(message) {
  console.error(`window-smoke: ${message}`);
  process.exit(2);
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

class WebDriver {
  constructor(base) {
    this.base = base;
  }

  request(method, path, body) {
    return requeteWebDriver(this.base, method, path, body, REQUEST_TIMEOUT_MS);
  }

  waitReady(timeoutMs) {
    return attendrePret((method, path) => this.request(method, path), timeoutMs);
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
    try {
      await this.call('POST', `/element/${await this.element(css)}/click`, {});
    } catch (e) {
      throw new Error(`clic sur ${css} : ${e.message}`);
    }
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
  const port = await portLibre();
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
           .then(done, (e) => done({ rejet: String(e) }));`,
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

    // A refused navigation leaves no event in the page to wait for; the
    // decision takes milliseconds, so after this pause a navigation wrongly
    // let through would have replaced the page or filled the frame.
    const SETTLE_MS = 1000;
    const pageState = () =>
      session.execute(`return { url: location.href, marqueur: window.marqueurFumee ?? null };`);

    await check('une adresse extérieure ne se charge ni dans la fenêtre ni dans un cadre', async () => {
      const frame = await session.executeAsync(
        `const done = arguments[0];
         window.marqueurFumee = 'page intacte';
         const frame = document.createElement('iframe');
         frame.src = 'data:text/html,<p>document venu d’ailleurs</p>';
         document.body.append(frame);
         location.href = 'http://127.0.0.1:9/';
         setTimeout(() => {
           let href;
           try { href = frame.contentWindow.location.href; } catch (e) { href = 'inaccessible : ' + e.name; }
           frame.remove();
           done(href);
         }, ${SETTLE_MS});`,
      );
      expect(frame === 'about:blank', `le cadre a quitté about:blank : ${frame}`);
      const state = await pageState();
      expect(state.url === 'kestor://app/index.html', `adresse de la fenêtre : ${state.url}`);
      expect(state.marqueur === 'page intacte', 'la page a été remplacée');
      const answer = await session.invoke('etat_serveur_wifi', {});
      expect(answer.ok, `le pont ne répond plus : ${answer.message}`);
    });

    await check('un blob de l’application remplit un cadre mais pas la fenêtre', async () => {
      const frameText = await session.executeAsync(
        `const done = arguments[0];
         const url = URL.createObjectURL(new Blob(['<p id="texte">document du cadre</p>'], { type: 'text/html' }));
         const frame = document.createElement('iframe');
         setTimeout(() => done('cadre jamais chargé'), 5000);
         frame.onload = () => {
           const text = frame.contentDocument?.getElementById('texte')?.textContent ?? null;
           frame.remove();
           window.marqueurFumee = 'page intacte';
           location.href = url;
           done(text);
         };
         frame.src = url;
         document.body.append(frame);`,
      );
      expect(frameText === 'document du cadre', `contenu du cadre : ${frameText}`);
      await sleep(SETTLE_MS);
      const state = await pageState();
      expect(state.url === 'kestor://app/index.html', `adresse de la fenêtre : ${state.url}`);
      expect(state.marqueur === 'page intacte', 'la page a été remplacée');
    });

    await check('un lien WhatsApp part vers le navigateur de l’utilisateur, la fenêtre reste', async () => {
      const inPlace = 'https://wa.me/33612345678?text=Essai%20dans%20la%20page';
      const newWindow = 'https://wa.me/?text=Essai%20nouvelle%20fen%C3%AAtre';
      await session.execute(`window.marqueurFumee = 'page intacte'; location.href = arguments[0];`, inPlace);
      // A link opening a new window, clicked through WebDriver as a person would.
      await session.execute(
        `const link = document.createElement('a');
         link.id = 'lien-whatsapp-fumee';
         link.href = arguments[0];
         link.target = '_blank';
         link.textContent = 'WhatsApp';
         link.style.cssText = 'position:fixed;top:0;left:0;z-index:99999;padding:8px;background:#fff';
         document.body.append(link);`,
        newWindow,
      );
      await session.click('#lien-whatsapp-fumee');
      await session.execute(`document.getElementById('lien-whatsapp-fumee').remove();`);
      const deadline = Date.now() + 5_000;
      let opened = [];
      while (opened.length < 2 && Date.now() < deadline) {
        opened = existsSync(openedLog) ? readFileSync(openedLog, 'utf8').split('\n').filter(Boolean) : [];
        if (opened.length < 2) await sleep(100);
      }
      expect(JSON.stringify(opened.sort()) === JSON.stringify([inPlace, newWindow].sort()),
        `ouverts : ${JSON.stringify(opened)}`);
      const state = await pageState();
      expect(state.url === 'kestor://app/index.html', `adresse de la fenêtre : ${state.url}`);
      expect(state.marqueur === 'page intacte', 'la page a été remplacée');
    });

    // Every frame of the page reaches the message handler; only the page's
    // own origin may have its calls run. A file the refused call would have
    // written shows that no command ran.
    await check('le pont refuse les appels qui ne viennent pas de l’origine de l’application', async () => {
      const intruder = join(home, 'Documents', 'KESTOR Plumora', 'intrus.csv');
      const call = JSON.stringify({
        cmd: 'enregistrer_fichier_local',
        args: { dossierApp: 'KESTOR Plumora', nomFichier: 'intrus.csv', contenuBase64: 'YQ==', ouvrirApres: false },
      });
      // The page's policy lets scripts come from the application only, so the
      // test's own script is run inside each frame by WebDriver.
      const inFrame = async (sandbox, body) => {
        await session.executeAsync(
          `const [sandbox, done] = arguments;
           const frame = document.createElement('iframe');
           frame.id = 'cadre-fumee';
           if (sandbox) frame.setAttribute('sandbox', sandbox);
           frame.addEventListener('load', () => done(true), { once: true });
           frame.srcdoc = '<p>document de test</p>';
           document.body.append(frame);`,
          sandbox,
        );
        const ref = await session.element('#cadre-fumee');
        await session.call('POST', '/frame', { id: { 'element-6066-11e4-a52e-4f735466cecf': ref } });
        try {
          return await session.executeAsync(
            `const [call, done] = arguments;
             const out = { origine: self.origin };
             const run = async () => { ${body} };
             run().then((r) => done({ ...out, ...r }), (e) => done({ ...out, rejet: String(e) }));`,
            call,
          );
        } finally {
          await session.call('POST', '/frame', { id: null });
          await session.execute(`document.getElementById('cadre-fumee')?.remove();`);
        }
      };
      const forge =
        `const out = {};
         try { out.pont = typeof parent.kestor; } catch (e) { out.pont = e.name; }
         const handler = window.webkit && webkit.messageHandlers.kestorBridge;
         if (handler) out.reponse = JSON.parse(await Promise.race([handler.postMessage(call),
           new Promise((resolve) => setTimeout(() => resolve('{"sansReponse":true}'), 5000))]));
         return out;`;
      const opaque = await inFrame('allow-scripts', forge);
      const sameOrigin = await inFrame(null, 'return { etat: typeof (await parent.kestor.invoke("etat_serveur_wifi", {})) };');
      const top = await session.executeAsync(
        `const [call, done] = arguments;
         Promise.race([webkit.messageHandlers.kestorBridge.postMessage(call).then(JSON.parse),
           new Promise((resolve) => setTimeout(() => resolve({ sansReponse: 'page' }), 5000))])
           .then(done, (e) => done({ rejet: String(e) }));`,
        call,
      );
      expect(!top.rejet, `appel depuis la page : ${top.rejet}`);
      const refused = (answer) =>
        answer?.ok === false && answer.erreur === 'Appel de commande refusé : origine non autorisée.';
      expect(opaque.origine === 'null' && opaque.pont === 'SecurityError',
        `cadre d’origine opaque : ${JSON.stringify(opaque)}`);
      expect(refused(opaque.reponse), `appel forgé depuis le cadre : ${JSON.stringify(opaque.reponse)}`);
      expect(refused(top), `appel sans la clé depuis la page : ${JSON.stringify(top)}`);
      expect(!existsSync(intruder), `${intruder} a été écrit`);
      expect(sameOrigin.origine === 'kestor://app' && sameOrigin.etat === 'string',
        `cadre de la même origine : ${JSON.stringify(sameOrigin)}`);
    });

    await check('une page vide en haut de la fenêtre ramène l’application', async () => {
      await session.execute(`window.marqueurFumee = 'avant'; location.href = 'about:blank';`);
      // The page is replaced, then the window loads its start page again.
      const deadline = Date.now() + MOUNT_TIMEOUT_MS;
      let state = null;
      while (Date.now() < deadline) {
        state = await session
          .execute(
            `const root = document.getElementById('root');
             return { url: location.href, marqueur: window.marqueurFumee ?? null,
                      monte: root ? root.childElementCount > 0 : false, pont: typeof window.kestor };`,
          )
          .catch((e) => ({ erreur: e.message }));
        if (state.url === 'kestor://app/index.html' && state.marqueur === null && state.monte) break;
        await sleep(100);
      }
      expect(state.url === 'kestor://app/index.html' && state.marqueur === null && state.monte,
        `état de la fenêtre : ${JSON.stringify(state)}`);
      expect(state.pont === 'object', `window.kestor après retour : ${state.pont}`);
    });

    await check('la fenêtre ne descend pas sous 360×560', async () => {
      const rect = await session.call('POST', '/window/rect', { width: 200, height: 300 });
      expect(rect.width === 360 && rect.height === 560, `taille obtenue : ${rect.width}×${rect.height}`);
    });

    await check('premier démarrage jusqu’au tableau de bord dans la fenêtre', async () => {
      await session.call('POST', '/window/rect', { width: 1200, height: 800 });
      await session.type('[data-testid="champ-nom-organisme"]', 'Mon Entreprise');
      await session.type('[data-testid="champ-pin"]', '482913');
      await session.type('[data-testid="champ-pin-confirmation"]', '482913');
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

    // The text of the first element matching `css` once `motif` matches it, else what it last read.
    const waitText = async (css, motif, timeoutMs) => {
      const deadline = Date.now() + timeoutMs;
      let texte = null;
      while (Date.now() < deadline) {
        texte = await session.execute('const e = document.querySelector(arguments[0]); return e ? e.textContent : null;', css);
        if (texte !== null && motif.test(texte)) return texte;
        await sleep(200);
      }
      throw new Error(`${css} : ${JSON.stringify(texte)}`);
    };
    const dossierDocuments = join(home, 'Documents', 'KESTOR Plumora');
    // Clicks from the page itself once the element is there and enabled: the
    // driver's own click refuses an element still moving in (a screen opening).
    const cliquer = async (css) => {
      const deadline = Date.now() + 20_000;
      while (Date.now() < deadline) {
        const fait = await session.execute(
          'const e = document.querySelector(arguments[0]); if (!e || e.disabled) return false; e.click(); return true;',
          css,
        );
        if (fait) return;
        await sleep(200);
      }
      throw new Error(`${css} introuvable ou inactif`);
    };

    await check('un PDF exporté depuis une fiche s’écrit sous Documents', async () => {
      await cliquer('[data-testid="charger-exemples-accueil"]');
      await cliquer('[data-testid="nav-module1"]');
      await waitText('[data-testid="liste-module1"]', /PMR-VT-001/, 20_000);
      await cliquer('[data-testid="ouvrir-ligne-module1"]');
      await cliquer('[data-testid="pdf-module1"]');
      // The first document fetches the engine and its fonts.
      const message = await waitText('[data-testid="message-info-module"]', /module1-\w+-\d{13}\.pdf|Erreur|Échec/, 60_000);
      const nom = /module1-\w+-\d{13}\.pdf/.exec(message)?.[0];
      expect(nom !== undefined, `message : ${message}`);
      const pdf = readFileSync(join(dossierDocuments, nom));
      expect(pdf.subarray(0, 5).toString() === '%PDF-', `${nom} n’est pas un PDF`);
      execFileSync('qpdf', ['--check', join(dossierDocuments, nom)]);
    });

    await check('une sauvegarde chiffrée s’écrit sous Documents', async () => {
      await cliquer('[data-testid="bouton-parametres"]');
      await cliquer('[data-testid="btn-exporter-sauvegarde"]');
      await cliquer('[data-testid="input-phrase-sauvegarde"]');
      await session.type('[data-testid="input-phrase-sauvegarde"]', 'phrase de la fumée 2026');
      // The phrase is typed twice on export.
      await cliquer('[data-testid="input-phrase-sauvegarde-confirmation"]');
      await session.type('[data-testid="input-phrase-sauvegarde-confirmation"]', 'phrase de la fumée 2026');
      await cliquer('[data-testid="confirmer-sauvegarde"]');
      // PBKDF2 with 600 000 iterations, then AES-GCM, then the host writes the file.
      const message = await waitText('[data-testid="message-parametres"]', /pmr-sauvegarde-\d+\.kestor\.json|Erreur|Échec|impossible/, 60_000);
      const nom = /pmr-sauvegarde-\d+\.kestor\.json/.exec(message)?.[0];
      expect(nom !== undefined, `message : ${message}`);
      const enveloppe = JSON.parse(readFileSync(join(dossierDocuments, nom), 'utf8'));
      expect(enveloppe.algorithme === 'AES-256-GCM' && enveloppe.iterations === 600000 && enveloppe.donnees.length > 100,
        `enveloppe : ${JSON.stringify({ ...enveloppe, donnees: enveloppe.donnees?.length })}`);
    });

    await check('la sauvegarde se restaure dans un profil neuf', async () => {
      const sauvegarde = readdirSync(dossierDocuments).find((f) => /^pmr-sauvegarde-\d+\.kestor\.json$/.test(f));
      expect(sauvegarde !== undefined, 'pas de sauvegarde sous Documents');
      // A fresh profile: the application's databases and settings go (the open
      // connection gives way to the deletion), then the page starts again.
      const efface = await session.executeAsync(
        `const done = arguments[arguments.length - 1];
         localStorage.clear();
         indexedDB.databases().then((bases) => Promise.all(bases.filter((b) => b.name.startsWith('kestor_')).map((b) =>
           new Promise((resolve, reject) => {
             const r = indexedDB.deleteDatabase(b.name);
             r.onsuccess = () => resolve(b.name);
             r.onerror = () => reject(r.error);
           }))))
           .then((noms) => done(noms.length), (e) => done(String(e)));`,
      );
      expect(efface === 1, `bases effacées : ${efface}`);
      await session.execute('location.reload();');
      await waitText('[data-testid="bouton-creer-proprietaire"]', /./, 20_000);
      await cliquer('[data-testid="champ-nom-organisme"]');
      await session.type('[data-testid="champ-nom-organisme"]', 'Mon Entreprise');
      await cliquer('[data-testid="champ-pin"]');
      await session.type('[data-testid="champ-pin"]', '482913');
      await cliquer('[data-testid="champ-pin-confirmation"]');
      await session.type('[data-testid="champ-pin-confirmation"]', '482913');
      await cliquer('[data-testid="bouton-creer-proprietaire"]');
      await waitText('[data-testid="accueil"] h1', /Tableau de bord/, 30_000);
      await cliquer('[data-testid="bouton-parametres"]');
      // The file chooser gets the path as the user would pick it.
      await session.type('[data-testid="input-restaurer-sauvegarde"]', join(dossierDocuments, sauvegarde));
      await cliquer('[data-testid="input-phrase-sauvegarde"]');
      await session.type('[data-testid="input-phrase-sauvegarde"]', 'phrase de la fumée 2026');
      await cliquer('[data-testid="confirmer-sauvegarde"]');
      // Decrypted, the file's summary asks before anything is replaced.
      await waitText('[data-testid="date-sauvegarde"]', /^Sauvegarde du \d\d\/\d\d\/\d{4} à \d\d:\d\d\.$/, 60_000);
      await cliquer('[data-testid="confirmer-restauration"]');
      const message = await waitText('[data-testid="message-parametres"] span', /Sauvegarde restaurée|incorrecte|échoué|Erreur|impossible/, 60_000);
      expect(/^Sauvegarde restaurée : \d+ module\(s\), 15 fiche\(s\)\.$/.test(message.trim()), `message : ${message}`);
      await cliquer('[data-testid="fermer-sauvegarde"]');
      await cliquer('[data-testid="nav-module1"]');
      await waitText('[data-testid="liste-module1"]', /PMR-VT-001/, 20_000);
    });

    await check('le partage Wi-Fi local démarre et s’arrête depuis l’écran Équipe', async () => {
      await cliquer('[data-testid="nav-equipe"]');
      await waitText('[data-testid="badge-serveur-wifi"]', /^Serveur Wi-Fi arrêté$/, 20_000);
      await cliquer('[data-testid="btn-toggle-wifi"]');
      const badge = await waitText('[data-testid="badge-serveur-wifi"]', /^Actif · http:\/\/[\d.]+:\d+$/, 20_000);
      // The host's server answers on every interface; asked on loopback only.
      const port = Number(/:(\d+)$/.exec(badge)[1]);
      const info = await fetch(`http://127.0.0.1:${port}/api/wifi/info`);
      expect(info.status === 200, `/api/wifi/info : ${info.status}`);
      await info.arrayBuffer();
      await cliquer('[data-testid="btn-toggle-wifi"]');
      await waitText('[data-testid="badge-serveur-wifi"]', /^Serveur Wi-Fi arrêté$/, 20_000);
      const apres = await fetch(`http://127.0.0.1:${port}/api/wifi/info`).then((r) => `HTTP ${r.status}`, () => 'refusé');
      expect(apres === 'refusé', `après l’arrêt : ${apres}`);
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
