// A collaborator's phone on the owner's LAN server, in a real insecure
// context: the page is opened as http://lan.test:PORT/ (mapped to
// 127.0.0.1), where crypto.subtle and crypto.randomUUID do not exist. The
// owner's side is played through the harness's bridge: snapshot pushes and
// pulls of the server's mutation queue.
import { test, expect, chromium, type APIRequestContext, type Browser, type Page } from '@playwright/test';
import { pbkdf2Sync, randomBytes } from 'node:crypto';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import chromiumArgs from './support/chromium-args.json';
import { startHarness, type Harness } from './support/harness';
import { EcranModule } from './models/ecran-module';
import { FormulaireEnregistrement } from './models/formulaire';
import { BanniereWifi, EcranRejoindreEquipe } from './models/rejoindre';

const artifacts = join(__dirname, 'artifacts');
const CODE = '482913';
const PIN_INITIAL = '111111';
const MDP_INITIAL = 'initial-awa';
// Chosen at the first access in the first test; the later tests sign in with them.
const MDP_PERSO = 'perso-awa-2026';
const PIN_PERSO = '222222';

function hash(secret: string, sel: string): string {
  return pbkdf2Sync(Buffer.from(secret, 'utf8'), Buffer.from(sel, 'hex'), 600_000, 32, 'sha256').toString('hex');
}

const SEL = randomBytes(16).toString('hex');
const COMPTE_AWA = {
  id: 'compte-awa',
  identifiant: 'awa',
  nom_affiche: 'Awa',
  nom_complet: 'Awa Diallo',
  role: 'operateur',
  sel_hex: SEL,
  pin_hash_hex: hash(PIN_INITIAL, SEL),
  mot_de_passe_hash_hex: hash(MDP_INITIAL, SEL),
  premier_acces: true,
  actif: true,
  cree_le: '2026-05-01T08:00:00.000Z',
};

const VENTE_PROPRIETAIRE = {
  id: 'vente-proprietaire-1',
  numero_bon: 'PMR-VT-0001',
  date_vente: '02/05/2026',
  date_livraison: '02/05/2026',
  nom_client: 'Marché Total — Maman Nafi',
  categorie_vente: 'Poulets de chair vifs',
  conditionnement: 'Par tête vif / plumé',
  statut: 'Livré & Payé comptant',
  quantite: 10,
  prix_unitaire: 4000,
  montant_total: 40000,
  montant_verse: 40000,
  reste_a_payer: 0,
  mode_paiement: 'Espèces',
  version_enregistrement: 1,
  op_uuid: '0b8f2d4e-6a1c-4e3b-9d7f-2c5a8e1b4f60',
  cree_le: '2026-05-02T09:00:00.000Z',
  modifie_le: '2026-05-02T09:00:00.000Z',
  est_exemple: false,
  est_formation: false,
};

// What the owner's device knows of the accounts: the server's first-access
// changes come back with a pull and go out again with every push.
let comptesProprietaire: Record<string, unknown>[] = [COMPTE_AWA];

function instantane(compteActif: boolean, vente: Record<string, unknown> = VENTE_PROPRIETAIRE): string {
  return JSON.stringify({
    app_nom: 'KESTOR Plumora',
    app_version: '1.0.1',
    identifiant_paquet: 'com.kestor.plumora',
    structure: { nomOrganisme: 'Ferme Avicole Diallo' },
    comptes: comptesProprietaire.map((c) => ({ ...c, actif: compteActif })),
    invitations: [
      { code: CODE, statut: 'active', collaborateur_id: COMPTE_AWA.id, identifiant: 'awa', expire_le_ms: Date.now() + 900_000 },
    ],
    tables: { ventes_avicoles: [vente], bandes_poulailler: [], stocks_avicoles: [], clients_partenaires: [], caisse_avicole: [] },
    tombstones: [],
  });
}

async function pont(request: APIRequestContext, cmd: string, args: Record<string, unknown>): Promise<Record<string, unknown>> {
  const reponse = await request.post(`${harness.url}__bridge`, { data: { cmd, args } });
  const corps = (await reponse.json()) as { ok: boolean; result?: unknown; erreur?: string };
  expect(corps.ok, corps.erreur).toBe(true);
  return typeof corps.result === 'string' ? (JSON.parse(corps.result) as Record<string, unknown>) : {};
}

interface Tirage {
  mutations: { op_uuid: string; type: string; table: string; record?: Record<string, unknown>; utilisateur: string }[];
}

let harness: Harness;
let telephone: Browser;
let port = 0;

test.beforeAll(async () => {
  harness = await startHarness();
  mkdirSync(artifacts, { recursive: true });
  // A phone on the farm's Wi-Fi: a name that is not 127.0.0.1, so the page is not a secure context.
  const args = chromiumArgs.filter((a) => !a.startsWith('--host-resolver-rules'));
  telephone = await chromium.launch({
    executablePath: '/usr/bin/chromium',
    args: [...args, '--host-resolver-rules=MAP lan.test 127.0.0.1, MAP * ~NOTFOUND, EXCLUDE 127.0.0.1'],
  });
});
test.afterAll(async () => {
  await telephone.close();
  await harness.stop();
});

test.describe.configure({ mode: 'serial' });

async function ouvrirTelephone(largeur: number, hauteur: number): Promise<Page> {
  const contexte = await telephone.newContext({ viewport: { width: largeur, height: hauteur }, locale: 'fr-FR' });
  return contexte.newPage();
}

/** Direct sign-in from the join screen already open on `page`, with the personal credentials. */
async function connexionDirecte(page: Page): Promise<BanniereWifi> {
  const rejoindre = new EcranRejoindreEquipe(page);
  await expect(rejoindre.ecran).toBeVisible();
  await page.getByTestId('onglet-connexion-directe').click();
  await rejoindre.identifiant.fill('awa');
  await rejoindre.mdp.fill(MDP_PERSO);
  await rejoindre.pin.fill(PIN_PERSO);
  await rejoindre.connexion.click();
  const banniere = new BanniereWifi(page);
  await expect(banniere.statut).toHaveText('Connecté au Wi-Fi équipe', { timeout: 60_000 });
  return banniere;
}

/** The owner's data as it stands, and the server's mutation queue emptied (as a pull would). */
async function remettreServeur(request: APIRequestContext, vente: Record<string, unknown> = VENTE_PROPRIETAIRE): Promise<void> {
  if (port === 0) port = (await pont(request, 'demarrer_serveur_wifi', { port: 0, snapshotJson: instantane(true, vente) })).port as number;
  await pont(request, 'maj_snapshot_wifi', { snapshotJson: instantane(true, vente) });
  await pont(request, 'tirer_mutations_wifi', {});
}

test('un collaborateur rejoint, travaille, continue hors ligne et est révoqué', async ({ request }) => {
  const statut = await pont(request, 'demarrer_serveur_wifi', { port: 0, snapshotJson: instantane(true) });
  port = statut.port as number;
  const page = await ouvrirTelephone(1280, 800);
  await page.goto(`http://lan.test:${port}/rejoindre-equipe?invite=${CODE}`);
  expect(await page.evaluate(() => [isSecureContext, typeof crypto.randomUUID, typeof crypto.subtle])).toEqual([
    false,
    'undefined',
    'undefined',
  ]);

  // Join with the prefilled code, then first access: the new credentials are required.
  const rejoindre = new EcranRejoindreEquipe(page);
  await expect(rejoindre.ecran).toBeVisible();
  await expect(page.getByRole('heading', { name: "Rejoindre l'équipe" })).toBeVisible();
  await expect(rejoindre.ecran).toContainText('KESTOR Plumora · Ferme Avicole Diallo');
  await expect(rejoindre.code).toHaveValue(CODE);
  await rejoindre.validerCode.click();
  await expect(rejoindre.info).toHaveText(
    'Invitation validée pour Awa Diallo. Connectez-vous et personnalisez immédiatement votre mot de passe et votre PIN.',
  );
  await expect(rejoindre.identifiant).toHaveValue('awa');
  await expect(rejoindre.identifiant).toHaveJSProperty('readOnly', true);
  await expect(rejoindre.personnalisation).toBeVisible();
  await rejoindre.mdp.fill(MDP_INITIAL);
  await rejoindre.pin.fill(`${PIN_INITIAL}9`);
  await expect(rejoindre.pin).toHaveValue(PIN_INITIAL);
  await rejoindre.personnaliser(MDP_INITIAL, '222222');
  await rejoindre.connexion.click();
  await expect(rejoindre.erreur).toHaveText('Choisissez un mot de passe différent du mot de passe initial.');
  await rejoindre.personnaliser('perso-awa-2026', '222222');
  await rejoindre.connexion.click();

  // Four 600 000-iteration hashes without Web Crypto: seconds on a quiet
  // machine, much longer on a busy one (the benchmark measures it).
  await expect(page.getByTestId('progression-hachage')).toBeVisible();
  const banniere = new BanniereWifi(page);
  await expect(banniere.statut).toHaveText('Connecté au Wi-Fi équipe', { timeout: 90_000 });
  await expect(banniere.banniere).toContainText('Awa Diallo (Opérateur)');
  await expect(page.getByTestId('kpi-mode-collaborateur')).toHaveText('Wi-Fi synchronisé');
  await expect(page.getByTestId('bouton-parametres')).toHaveCount(0);
  await expect(page.getByTestId('nav-equipe')).toHaveCount(0);
  await expect(page.getByTestId('nav-journal')).toHaveCount(0);
  await page.getByTestId('nav-module1').click();
  const ecran = new EcranModule(page, 'module1');
  await expect(ecran.ligne('Marché Total — Maman Nafi')).toBeVisible();

  // The first access changed the account on the server.
  const apresConnexion = await pont(request, 'tirer_mutations_wifi', {});
  const comptes = apresConnexion.comptes_maj as { identifiant: string; premier_acces: boolean; sel_hex: string }[];
  comptesProprietaire = comptes as unknown as Record<string, unknown>[];
  expect(comptes.find((c) => c.identifiant === 'awa')).toMatchObject({ premier_acces: false });
  expect(comptes.find((c) => c.identifiant === 'awa')?.sel_hex).not.toBe(SEL);

  // A sale made on the phone reaches the server's queue.
  const form = new FormulaireEnregistrement(page, 'module1');
  const vendre = async (client: string) => {
    await ecran.ajouter.click();
    await form.remplir({ nom_client: client, quantite: '3', prix_unitaire: '4500', montant_verse: '13500' });
    await form.enregistrer.click();
    await expect(ecran.ligne(client)).toBeVisible();
  };
  await vendre('Rôtisserie Le Flambeau');
  await expect(ecran.message).toContainText('Enregistrement créé avec succès.');
  const premier = (await pont(request, 'tirer_mutations_wifi', {})) as unknown as Tirage;
  expect(premier.mutations).toHaveLength(1);
  expect(premier.mutations[0]).toMatchObject({ type: 'upsert', table: 'ventes_avicoles', utilisateur: 'awa' });
  expect(premier.mutations[0]?.record).toMatchObject({ nom_client: 'Rôtisserie Le Flambeau', quantite: 3 });

  // Out of Wi-Fi range: four sales become drafts, shown at once.
  await page.context().setOffline(true);
  for (const client of ['Client hors ligne 1', 'Client hors ligne 2', 'Client hors ligne 3', 'Client hors ligne 4']) {
    await vendre(client);
  }
  await expect(ecran.message).toContainText('Hors ligne : opération mise en brouillon local');
  await expect(banniere.brouillons).toHaveText('· 4 opération(s) en attente');
  await expect(banniere.statut).toHaveText('Hors ligne (brouillons locaux actifs)');
  await page.screenshot({ path: join(artifacts, 'collaborateur-hors-ligne-bureau.png') });

  // Back in range: the timer replays each draft once.
  await page.context().setOffline(false);
  await expect(banniere.brouillons).toHaveCount(0);
  await expect(banniere.statut).toHaveText('Connecté au Wi-Fi équipe');
  const rejoues = (await pont(request, 'tirer_mutations_wifi', {})) as unknown as Tirage;
  expect(rejoues.mutations.map((m) => m.record?.nom_client).sort()).toEqual([
    'Client hors ligne 1',
    'Client hors ligne 2',
    'Client hors ligne 3',
    'Client hors ligne 4',
  ]);
  expect(new Set(rejoues.mutations.map((m) => m.op_uuid)).size).toBe(4);
  expect(await page.evaluate(() => localStorage.getItem('kestor-wifi-offline-queue'))).toBe('[]');

  // The owner revokes the account: the phone is signed out with the server's message.
  await pont(request, 'maj_snapshot_wifi', { snapshotJson: instantane(false) });
  await expect(rejoindre.ecran).toBeVisible();
  await expect(rejoindre.erreur).toHaveText('Session révoquée par le Propriétaire.');
  expect(await page.evaluate(() => sessionStorage.getItem('kestor-wifi-secondary-token'))).toBeNull();
  await page.context().close();
});

test('largeur téléphone : écran de connexion et cadre de travail', async ({ request }) => {
  if (port === 0) port = (await pont(request, 'demarrer_serveur_wifi', { port: 0, snapshotJson: instantane(true) })).port as number;
  await pont(request, 'maj_snapshot_wifi', { snapshotJson: instantane(true) });
  const page = await ouvrirTelephone(360, 740);
  await page.goto(`http://lan.test:${port}/`);
  const rejoindre = new EcranRejoindreEquipe(page);
  await expect(rejoindre.ecran).toBeVisible();
  // Typing letters in the code keeps only the digits.
  await rejoindre.code.fill('');
  await rejoindre.code.pressSequentially('12ab34');
  await expect(rejoindre.code).toHaveValue('1234');
  await page.screenshot({ path: join(artifacts, 'collaborateur-rejoindre-telephone.png'), fullPage: true });

  // Direct sign-in with the personal credentials chosen in the first test.
  await page.getByTestId('onglet-connexion-directe').click();
  await expect(page.getByRole('heading', { name: 'Connexion collaborateur' })).toBeVisible();
  await rejoindre.identifiant.fill(' AWA ');
  await rejoindre.mdp.fill('perso-awa-2026');
  await rejoindre.pin.fill('222222');
  await rejoindre.connexion.click();
  const banniere = new BanniereWifi(page);
  // Two credential hashes without Web Crypto.
  await expect(banniere.statut).toHaveText('Connecté au Wi-Fi équipe', { timeout: 60_000 });
  await expect(page.getByTestId('kpi-mode-collaborateur')).toHaveText('Wi-Fi synchronisé');
  await page.screenshot({ path: join(artifacts, 'collaborateur-cadre-telephone.png'), fullPage: true });

  // A reload in the same tab keeps the session; the requested sign-out ends it.
  await page.reload();
  await expect(banniere.statut).toHaveText('Connecté au Wi-Fi équipe');
  await banniere.deconnexion.click();
  await expect(rejoindre.erreur).toHaveText("Vous avez été déconnecté de l'équipe.");
  await page.context().close();
});

test('une modification hors ligne en conflit revient comme conflit et « Garder ma version locale » l’emporte', async ({ request }) => {
  await remettreServeur(request);
  const page = await ouvrirTelephone(1280, 800);
  await page.goto(`http://lan.test:${port}/`);
  const banniere = await connexionDirecte(page);
  await page.getByTestId('nav-module1').click();
  const ecran = new EcranModule(page, 'module1');
  const nom = 'Marché Total — Maman Nafi';
  await expect(ecran.ligne(nom)).toBeVisible();

  // Out of range, the collaborator corrects the quantity of the owner's sale (version 1)...
  await page.context().setOffline(true);
  await ecran.modifier(nom);
  const form = new FormulaireEnregistrement(page, 'module1');
  await form.remplir({ quantite: '12' });
  await form.enregistrer.click();
  await expect(ecran.message).toContainText('Hors ligne : opération mise en brouillon local');
  await expect(banniere.brouillons).toHaveText('· 1 opération(s) en attente');

  // ...while the owner changes the same sale on his device (version 2).
  await pont(request, 'maj_snapshot_wifi', {
    snapshotJson: instantane(true, { ...VENTE_PROPRIETAIRE, quantite: 11, montant_total: 44000, montant_verse: 44000, version_enregistrement: 2 }),
  });

  // Back in range, the replay meets the owner's newer version: a conflict, nothing overwritten.
  await page.context().setOffline(false);
  const dialogue = page.getByTestId('modal-conflits-sync');
  await expect(dialogue).toBeVisible();
  await expect(page.getByTestId('badge-source-conflit')).toHaveText('Conflit Wi-Fi (HTTP 409)');
  const quantite = page.getByTestId('table-conflit').locator('tr[data-cle="quantite"]');
  await expect(quantite).toHaveAttribute('data-different', 'true');
  await expect(quantite.locator('td')).toHaveText(['12', '11']);
  await expect(banniere.brouillons).toHaveCount(0);
  expect(((await pont(request, 'tirer_mutations_wifi', {})) as unknown as Tirage).mutations).toEqual([]);
  await page.screenshot({ path: join(artifacts, 'collaborateur-conflit-bureau.png') });

  // A reload before choosing loses nothing: the conflict comes back from the stored draft.
  await page.reload();
  await expect(dialogue).toBeVisible();
  await expect(quantite.locator('td')).toHaveText(['12', '11']);

  // Chosen out of range, the choice is not taken for done: the dialog stays with the reason.
  await page.context().setOffline(true);
  await page.getByTestId('conflit-garder-local').click();
  await expect(page.getByTestId('erreur-conflit')).toHaveText(
    "La résolution n'a pas pu être enregistrée : appareil maître injoignable (hors ligne). Réessayez au retour du Wi-Fi.",
  );
  await expect(dialogue).toBeVisible();
  await page.context().setOffline(false);

  await page.getByTestId('conflit-garder-local').click();
  await expect(dialogue).toHaveCount(0);
  await expect(page.getByTestId('message-sync')).toContainText('Conflit résolu sur vente-prop (version locale conservée).');
  const tirage = (await pont(request, 'tirer_mutations_wifi', {})) as unknown as Tirage;
  expect(tirage.mutations).toHaveLength(1);
  // The collaborator's values, as the version after the owner's.
  expect(tirage.mutations[0]?.record).toMatchObject({ id: VENTE_PROPRIETAIRE.id, quantite: 12, version_enregistrement: 3 });
  expect(await page.evaluate(() => localStorage.getItem('kestor-wifi-offline-queue'))).toBe('[]');
  await page.context().close();
});

test('fermer l’onglet demande une nouvelle connexion ; les brouillons restent en file et partent une fois chacun', async ({ request }) => {
  await remettreServeur(request);
  const page = await ouvrirTelephone(1280, 800);
  await page.goto(`http://lan.test:${port}/`);
  const banniere = await connexionDirecte(page);
  await page.getByTestId('nav-module1').click();
  const ecran = new EcranModule(page, 'module1');
  const form = new FormulaireEnregistrement(page, 'module1');
  const contexte = page.context();
  await contexte.setOffline(true);
  const clients = ['Client onglet fermé 1', 'Client onglet fermé 2'];
  for (const client of clients) {
    await ecran.ajouter.click();
    await form.remplir({ nom_client: client, quantite: '2', prix_unitaire: '4000', montant_verse: '8000' });
    await form.enregistrer.click();
    await expect(ecran.ligne(client)).toBeVisible();
  }
  await expect(banniere.brouillons).toHaveText('· 2 opération(s) en attente');

  // The tab is closed; the phone comes back in range and a new tab opens the link.
  await page.close();
  await contexte.setOffline(false);
  const nouvelle = await contexte.newPage();
  await nouvelle.goto(`http://lan.test:${port}/`);
  await expect(new EcranRejoindreEquipe(nouvelle).ecran).toBeVisible();
  expect(await nouvelle.evaluate(() => sessionStorage.getItem('kestor-wifi-secondary-token'))).toBeNull();
  const file = await nouvelle.evaluate(() => JSON.parse(localStorage.getItem('kestor-wifi-offline-queue') ?? '[]') as { record?: { nom_client?: string } }[]);
  expect(file.map((b) => b.record?.nom_client)).toEqual(clients);
  expect(((await pont(request, 'tirer_mutations_wifi', {})) as unknown as Tirage).mutations).toEqual([]);

  // Signed in again: the drafts are replayed once each.
  const banniere2 = await connexionDirecte(nouvelle);
  // Each pull empties the server's queue: gather them until both drafts are in.
  const rejoues: Tirage['mutations'] = [];
  const tirer = async () => {
    rejoues.push(...((await pont(request, 'tirer_mutations_wifi', {})) as unknown as Tirage).mutations);
    return rejoues.length;
  };
  await expect.poll(tirer).toBeGreaterThanOrEqual(clients.length);
  await expect(banniere2.brouillons).toHaveCount(0);
  await tirer();
  expect(rejoues.map((m) => m.record?.nom_client).sort()).toEqual(clients);
  expect(new Set(rejoues.map((m) => m.op_uuid)).size).toBe(2);
  expect(await nouvelle.evaluate(() => localStorage.getItem('kestor-wifi-offline-queue'))).toBe('[]');
  await nouvelle.getByTestId('nav-module1').click();
  const ecran2 = new EcranModule(nouvelle, 'module1');
  for (const client of clients) await expect(ecran2.ligne(client)).toHaveCount(1);
  await contexte.close();
});
