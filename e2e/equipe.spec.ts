// The team screen in the real application through the harness: collaborators,
// invitations, revocation, the LAN sharing switch and its journal entries;
// then a collaborator played by a plain HTTP client against the real LAN
// server while the owner's page runs.
import { test, expect, type Page } from '@playwright/test';
import { execFileSync } from 'node:child_process';
import { mkdirSync } from 'node:fs';
import { createServer, type Server } from 'node:net';
import { join } from 'node:path';
import { startHarness, type Harness } from './support/harness';
import { vidageBase } from './support/idb';
import { api, hacher, premierAcces } from './support/lan';
import { PageAcces } from './models/acces';

const artifacts = join(__dirname, 'artifacts');

let harness: Harness;
test.beforeAll(async () => {
  harness = await startHarness();
  mkdirSync(artifacts, { recursive: true });
});
test.afterAll(async () => harness.stop());

interface Journal {
  utilisateur: string;
  action: string;
  cible: string;
  details: string;
  horodatage: string;
}

async function journal(page: Page): Promise<Journal[]> {
  const entrees = (await vidageBase(page)).journal as Journal[];
  return entrees.sort((a, b) => a.horodatage.localeCompare(b.horodatage));
}

async function ouvrirEquipe(page: Page, largeur = 1280): Promise<void> {
  await page.setViewportSize({ width: largeur, height: 900 });
  await page.goto(harness.url);
  await new PageAcces(page).creerProprietaire('chef');
  await page.getByTestId('nav-equipe').click();
  await expect(page.getByTestId('ecran-equipe')).toBeVisible();
}

class Equipe {
  constructor(readonly page: Page) {}
  message = () => this.page.getByTestId('message-equipe');
  badge = () => this.page.getByTestId('badge-serveur-wifi');
  ligne = (identifiant: string) => this.page.locator(`[data-testid="ligne-compte"][data-identifiant="${identifiant}"]`);

  async creer(nom: string, identifiant: string, mdp = 'secret1', pin = '123456', role = 'operateur'): Promise<void> {
    await this.page.getByTestId('collab-nom').fill(nom);
    await this.page.getByTestId('collab-id').fill(identifiant);
    await this.page.getByTestId('collab-mdp').fill(mdp);
    await this.page.getByTestId('collab-pin').fill(pin);
    await this.page.getByTestId('collab-role').selectOption(role);
    await this.page.getByTestId('btn-creer-collab').click();
  }

  async basculerPartage(): Promise<void> {
    await this.page.getByTestId('btn-toggle-wifi').click();
  }
}

/** Occupies 127.0.0.1:47820-47829 (a port someone else already holds is busy all the same). */
async function occuperPorts(): Promise<Server[]> {
  const serveurs: Server[] = [];
  for (let port = 47820; port < 47830; port += 1) {
    const s = createServer();
    await new Promise<void>((fin) => {
      s.once('error', () => fin());
      s.listen(port, '127.0.0.1', () => fin());
    });
    if (s.listening) serveurs.push(s);
  }
  return serveurs;
}

test('collaborators, invitations, revocation, the sharing switch and their journal', async ({ page }) => {
  const equipe = new Equipe(page);
  await ouvrirEquipe(page);
  await expect(equipe.badge()).toHaveText('Serveur Wi-Fi arrêté');
  await expect(page.getByTestId('collab-whatsapp')).toHaveValue('+242 ');

  // Incomplete form: one combined message, nothing stored.
  await equipe.creer('Awa Diallo', 'awa', 'court', '123456');
  await expect(equipe.message()).toHaveText(
    "Saisissez le nom complet, l'identifiant, un mot de passe initial (6 caractères min.) et un PIN initial à 6 chiffres.",
  );
  // The PIN field keeps digits only, six at most.
  await page.getByTestId('collab-pin').fill('');
  await page.getByTestId('collab-pin').pressSequentially('12a34b5678');
  await expect(page.getByTestId('collab-pin')).toHaveValue('123456');

  await equipe.creer('  Awa Diallo ', '  AWA.D  ', 'secret1', '123456');
  await expect(equipe.message()).toHaveText(/^Collaborateur créé \(premier accès protégé\)\. Invitation \d{6} valable 15 minutes prête\.$/);
  const code = (await page.getByTestId('code-invitation-genere').textContent()) ?? '';
  expect(code).toMatch(/^\d{6}$/);
  await expect(equipe.ligne('awa.d').locator('td')).toHaveText(['awa.d', 'Awa Diallo', 'Opérateur', 'À personnaliser', 'Actif', 'Inviter (15 min)Révoquer']);
  await expect(page.getByTestId('collab-nom')).toHaveValue('');
  await expect(page.getByTestId('collab-wifi')).toHaveValue('Wi-Fi Équipe');
  // Sharing off: no link nobody could open, the code and a request to switch sharing on.
  await expect(page.getByTestId('lien-invitation-genere')).toHaveCount(0);
  await expect(page.getByTestId('lien-invitation-attente')).toContainText('Activez le partage Wi-Fi local');
  await expect(page.getByTestId('qr-invitation-wifi')).toHaveCount(0);
  await expect(page.getByTestId('message-invitation')).toContainText(`Code d'invitation : *${code}*`);
  await expect(page.getByTestId('message-invitation')).toContainText('Connectez votre appareil à Wi-Fi Équipe.');

  // The same identifier in another case is refused.
  await equipe.creer('Autre Awa', 'Awa.D');
  await expect(equipe.message()).toHaveText('Cet identifiant existe déjà sur cet appareil.');
  await expect(page.locator('[data-testid="ligne-compte"]')).toHaveCount(2);

  // WhatsApp without a number of its own opens the conversation with no recipient.
  await page.getByTestId('btn-whatsapp-invitation').click();
  await expect(equipe.message()).toHaveText("WhatsApp s'est ouvert avec votre message : appuyez sur Envoyer dans WhatsApp.");

  // Verification on this device, twice.
  await page.getByTestId('input-rejoindre-code').fill(code);
  await page.getByTestId('btn-valider-code').click();
  await expect(equipe.message()).toHaveText(`Invitation ${code} vérifiée et validée pour Awa Diallo (awa.d). Ce collaborateur peut se connecter.`);
  await expect(page.getByTestId('input-rejoindre-code')).toHaveValue('');
  await page.getByTestId('input-rejoindre-code').fill(code);
  await page.getByTestId('btn-valider-code').click();
  await expect(equipe.message()).toHaveText('Cette invitation a déjà été utilisée.');

  // Revoke and re-enable; the owner's row offers nothing.
  await expect(equipe.ligne('chef').locator('td').last()).toHaveText('Maître');
  await equipe.ligne('awa.d').getByRole('button', { name: 'Révoquer' }).click();
  await expect(equipe.message()).toHaveText('Accès de awa.d révoqué immédiatement.');
  await expect(equipe.ligne('awa.d').locator('td').nth(4)).toHaveText('Révoqué');
  await expect(equipe.ligne('awa.d').getByRole('button', { name: 'Inviter (15 min)' })).toHaveCount(0);
  await equipe.ligne('awa.d').getByRole('button', { name: 'Réactiver' }).click();
  await expect(equipe.message()).toHaveText('Compte awa.d réactivé.');

  // Sharing on with every usual port taken: the badge shows the system's port.
  const occupes = await occuperPorts();
  try {
    await equipe.basculerPartage();
    await expect(equipe.badge()).toHaveText(/^Actif · http:\/\/127\.0\.0\.1:\d+$/);
  } finally {
    for (const s of occupes) s.close();
  }
  const urlBase = ((await equipe.badge().textContent()) ?? '').replace('Actif · ', '');
  const port = Number(new URL(urlBase).port);
  expect(port >= 47820 && port <= 47829).toBe(false);
  await expect(equipe.message()).toHaveText(
    `Partage Wi-Fi local actif sur ${urlBase}. Vos collaborateurs peuvent scanner le QR Code ou ouvrir le lien d'invitation.`,
  );
  await expect(page.getByTestId('btn-toggle-wifi')).toHaveText('Arrêter le partage Wi-Fi');
  await expect(page.getByTestId('appareils-connectes')).toContainText('Appareils secondaires connectés (0)');
  // No LAN address found (127.0.0.1): still the code and a request, not a link.
  await expect(page.getByTestId('lien-invitation-attente')).toContainText('Aucune adresse réseau local');

  for (const [largeur, nom] of [
    [1280, 'bureau'],
    [800, 'tablette'],
    [360, 'telephone'],
  ] as const) {
    await page.setViewportSize({ width: largeur, height: 900 });
    await page.screenshot({ path: join(artifacts, `equipe-${nom}.png`), fullPage: true });
  }
  await page.setViewportSize({ width: 1280, height: 900 });

  await equipe.basculerPartage();
  await expect(equipe.badge()).toHaveText('Serveur Wi-Fi arrêté');
  await expect(equipe.message()).toHaveText('Partage Wi-Fi local arrêté. Aucun appareil secondaire ne peut plus se connecter.');

  const entrees = (await journal(page)).filter((e) => e.action !== 'INITIALISATION' && e.action !== 'MAJ_PARAMETRES');
  expect(entrees.map((e) => `${e.utilisateur} ${e.action} ${e.cible} ${e.details}`)).toEqual([
    'chef AJOUT_COLLABORATEUR awa.d operateur',
    `awa.d INVITATION_VALIDEE ${code} 15min_ok`,
    'chef REVOCATION_COLLAB awa.d operateur',
    'chef REACTIVATION_COLLAB awa.d operateur',
    `chef DEMARRAGE_WIFI_LOCAL ${urlBase} actif`,
    'chef ARRET_WIFI_LOCAL serveur_lan arrete',
  ]);
});

test('a collaborator joins, personalises, changes a sale, then is cut off', async ({ page }) => {
  const equipe = new Equipe(page);
  await ouvrirEquipe(page);
  await equipe.creer('Awa Diallo', 'awa', 'initial1', '111111', 'gestionnaire');
  await expect(equipe.message()).toContainText('Collaborateur créé');
  const code = (await page.getByTestId('code-invitation-genere').textContent()) ?? '';
  // A training record must never leave the device.
  await page.evaluate(
    (nom) =>
      new Promise<void>((fin, echec) => {
        const o = indexedDB.open(nom);
        o.onsuccess = () => {
          const tx = o.result.transaction('ventes_avicoles', 'readwrite');
          tx.objectStore('ventes_avicoles').put({ id: 'exercice', nom_client: 'Client fictif', est_formation: true, version_enregistrement: 1 });
          tx.oncomplete = () => {
            o.result.close();
            fin();
          };
          tx.onerror = () => echec(tx.error);
        };
      }),
    'kestor_com_kestor_plumora_app',
  );
  await equipe.basculerPartage();
  await expect(equipe.badge()).toHaveText(/^Actif · /);
  const base = ((await equipe.badge().textContent()) ?? '').replace('Actif · ', '');

  const { rejoindre, login, nouveauSel } = await premierAcces(base, code, ' AWA ');
  expect(rejoindre.status).toBe(200);
  expect(rejoindre.json).toMatchObject({ identifiant: 'awa', premier_acces: true, role: 'gestionnaire' });
  expect(login.status).toBe(200);
  const jeton = String(login.json.token);

  const instantane = await api(base, '/api/wifi/snapshot', undefined, jeton);
  expect(instantane.status).toBe(200);
  expect((instantane.json.tables as Record<string, { id: string }[]>).ventes_avicoles?.map((e) => e.id)).toEqual([]);

  // The owner watches the sales list while the collaborator adds one.
  await page.getByTestId('nav-module1').click();
  const mutation = await api(
    base,
    '/api/wifi/mutate',
    { op_uuid: '0b7e8f57-1111-4c2d-8a3b-000000000001', type: 'upsert', table: 'ventes_avicoles', record: { id: 'vente-lan', nom_client: 'Client du marché LAN', quantite: 3 } },
    jeton,
  );
  expect(mutation.status).toBe(200);
  await expect(page.getByTestId('liste-module1')).toContainText('Client du marché LAN');
  await expect
    .poll(async () => (await journal(page)).some((e) => e.utilisateur === 'awa' && e.action === 'CREATION' && e.cible === 'ventes_avicoles:vente-lan'))
    .toBe(true);

  // The personalised credentials reached the owner's accounts, and the invitation its status.
  await expect
    .poll(async () => {
      const comptes = (await vidageBase(page)).comptes as Record<string, unknown>[];
      const awa = comptes.find((c) => c.identifiant === 'awa');
      return [awa?.sel_hex, awa?.pin_hash_hex, awa?.premier_acces, awa?.role, awa?.actif];
    })
    .toEqual([nouveauSel, hacher('222222', nouveauSel), false, 'gestionnaire', true]);
  await expect
    .poll(async () => {
      const meta = (await vidageBase(page)).meta as { cle: string; valeur: { code: string; statut: string }[] }[];
      return meta.find((m) => m.cle === 'invitations_equipe')?.valeur.find((i) => i.code === code)?.statut;
    })
    .toBe('consommee');

  // The connected device shows on the team screen; revoking it refuses the next request.
  await page.getByTestId('nav-equipe').click();
  await expect(page.getByTestId('ligne-appareil')).toHaveCount(1);
  await expect(page.getByTestId('ligne-appareil').locator('td').nth(2)).toHaveText('Téléphone Awa');
  await expect(equipe.ligne('awa').locator('td').nth(3)).toHaveText('Personnalisé');
  await page.getByRole('button', { name: 'Révoquer cet appareil' }).click();
  await expect(equipe.message()).toHaveText('Appareil « awa (Téléphone Awa) » déconnecté et révoqué immédiatement.');
  await expect(page.getByTestId('ligne-appareil')).toHaveCount(0);
  const refus = await api(base, '/api/wifi/snapshot', undefined, jeton);
  expect(refus.status).toBe(401);
  expect(refus.json.erreur).toBe('Session révoquée par le Propriétaire.');

  // Signed in again, then the account revoked: the server refuses at once.
  const relogin = await api(base, '/api/wifi/login', { identifiant: 'awa', pin_hash_hex: hacher('222222', nouveauSel), mot_de_passe_hash_hex: hacher('personnel', nouveauSel), device_label: 'Tablette' });
  expect(relogin.status).toBe(200);
  await equipe.ligne('awa').getByRole('button', { name: 'Révoquer' }).click();
  await expect(equipe.message()).toHaveText('Accès de awa révoqué immédiatement.');
  const apres = await api(base, '/api/wifi/snapshot', undefined, String(relogin.json.token));
  expect(apres.status).toBe(401);

  const actions = (await journal(page)).map((e) => `${e.utilisateur} ${e.action} ${e.cible}`);
  expect(actions).toContain(`chef REVOCATION_APPAREIL_WIFI awa (Téléphone Awa)`);
  await equipe.basculerPartage();
  await expect(equipe.badge()).toHaveText('Serveur Wi-Fi arrêté');
});

test('with a LAN address the invitation shows its exact link and a QR code that scans to it', async ({ page }) => {
  // The harness's server only ever finds 127.0.0.1; the host's answer is
  // rewritten to the address a farm's Wi-Fi would give.
  await page.route('**/__bridge', async (route) => {
    const reponse = await route.fetch();
    const corps = (await reponse.json()) as { ok: boolean; result?: unknown };
    const cmd = (JSON.parse(route.request().postData() ?? '{}') as { cmd?: string }).cmd;
    if (corps.ok && (cmd === 'demarrer_serveur_wifi' || cmd === 'etat_serveur_wifi') && typeof corps.result === 'string') {
      const statut = JSON.parse(corps.result) as Record<string, unknown>;
      if (statut.actif === true) {
        statut.ip = '192.168.1.20';
        statut.url_base = `http://192.168.1.20:${String(statut.port)}`;
      }
      corps.result = JSON.stringify(statut);
    }
    await route.fulfill({ response: reponse, json: corps });
  });
  const equipe = new Equipe(page);
  await ouvrirEquipe(page);
  await page.getByTestId('collab-wifi').fill('');
  await equipe.creer('Awa Diallo', 'awa');
  await expect(equipe.message()).toContainText('Collaborateur créé');
  const code = (await page.getByTestId('code-invitation-genere').textContent()) ?? '';
  await equipe.basculerPartage();
  await expect(equipe.badge()).toHaveText(/^Actif · http:\/\/192\.168\.1\.20:\d+$/);
  const lien = `${((await equipe.badge().textContent()) ?? '').replace('Actif · ', '')}/rejoindre-equipe?invite=${code}`;
  await expect(page.getByTestId('lien-invitation-genere')).toHaveText(lien);
  await expect(page.getByTestId('message-invitation')).toContainText(`*2. Ouvrez votre invitation*\n${lien}\n`);
  await expect(page.getByTestId('message-invitation')).toContainText("Connectez votre appareil à le réseau Wi-Fi de l'équipe.");
  const qr = page.getByTestId('qr-invitation-wifi');
  await expect(qr).toHaveAttribute('alt', `QR Code invitation ${code}`);
  expect(await qr.boundingBox()).toMatchObject({ width: 176, height: 176 });
  const image = join(artifacts, 'equipe-qr.png');
  await qr.screenshot({ path: image });
  expect(execFileSync('zbarimg', ['--quiet', '--raw', image], { encoding: 'utf8' }).trim()).toBe(lien);

  await page.context().grantPermissions(['clipboard-read', 'clipboard-write']);
  await page.getByTestId('btn-copier-lien').click();
  await expect(equipe.message()).toHaveText("Lien d'invitation exact copié dans le presse-papiers.");
  expect(await page.evaluate(() => navigator.clipboard.readText())).toBe(lien);
  await page.screenshot({ path: join(artifacts, 'equipe-invitation-bureau.png'), fullPage: true });
  await equipe.basculerPartage();
  await expect(equipe.badge()).toHaveText('Serveur Wi-Fi arrêté');
});
