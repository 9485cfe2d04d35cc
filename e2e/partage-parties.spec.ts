// A farm whose sharing snapshot is larger than one bridge call may carry
// (4 MiB through the harness): the real host receives it in parts, the real
// LAN server shows every record to a collaborator, and a change goes out the
// same way.
import { test, expect, type Page, type Request } from '@playwright/test';
import { randomUUID } from 'node:crypto';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { startHarness, type Harness } from './support/harness';
import { semerVentes } from './support/idb';
import { api, premierAcces } from './support/lan';
import { PageAcces } from './models/acces';

const artifacts = join(__dirname, 'artifacts');
const VENTES = 10000;
const LIMITE_APPEL = 4 * 2 ** 20;

let harness: Harness;
test.beforeAll(async () => {
  harness = await startHarness();
  mkdirSync(artifacts, { recursive: true });
});
test.afterAll(async () => harness.stop());

/** The commands the page sends to the host, with the size of each call. */
function suivreAppels(page: Page): { cmd: string; octets: number }[] {
  const appels: { cmd: string; octets: number }[] = [];
  page.on('request', (r: Request) => {
    if (!r.url().endsWith('/__bridge')) return;
    const corps = r.postDataBuffer() ?? Buffer.alloc(0);
    appels.push({ cmd: (JSON.parse(corps.toString()) as { cmd: string }).cmd, octets: corps.length });
  });
  return appels;
}

type Vente = { id: string; nom_client: string };

test('a snapshot of several megabytes reaches the LAN server in parts, at the start and at each push', async ({ page }) => {
  await page.setViewportSize({ width: 1280, height: 900 });
  await page.goto(harness.url);
  const acces = new PageAcces(page);
  await acces.creerProprietaire('chef');
  await page.getByTestId('nav-equipe').click();
  await page.getByTestId('collab-nom').fill('Awa Diallo');
  await page.getByTestId('collab-id').fill('awa');
  await page.getByTestId('collab-mdp').fill('initial1');
  await page.getByTestId('collab-pin').fill('111111');
  await page.getByTestId('collab-role').selectOption('gestionnaire');
  await page.getByTestId('btn-creer-collab').click();
  await expect(page.getByTestId('message-equipe')).toContainText('Collaborateur créé');
  const code = (await page.getByTestId('code-invitation-genere').textContent()) ?? '';

  // Written behind the application's back: a new page reads them afresh.
  // Accents and a character outside the BMP, wherever the parts are cut.
  await semerVentes(page, VENTES, ' 🐔');
  await page.reload();
  if (await page.getByTestId('ecran-connexion').isVisible()) await acces.deverrouiller();
  await page.getByTestId('nav-equipe').click();
  const appels = suivreAppels(page);

  const badge = page.getByTestId('badge-serveur-wifi');
  await page.getByTestId('btn-toggle-wifi').click();
  await expect(badge).toHaveText(/^Actif · /, { timeout: 60_000 });
  const base = ((await badge.textContent()) ?? '').replace('Actif · ', '');
  await expect(page.getByTestId('message-equipe')).toHaveText(
    `Partage Wi-Fi local actif sur ${base}. Vos collaborateurs peuvent scanner le QR Code ou ouvrir le lien d'invitation.`,
  );
  const depart = appels.map((a) => a.cmd);
  expect(depart).not.toContain('demarrer_serveur_wifi');
  expect(depart.filter((c) => c === 'debuter_depot_wifi')).toHaveLength(1);
  expect(depart.filter((c) => c === 'demarrer_serveur_wifi_depot')).toHaveLength(1);
  const parties = appels.filter((a) => a.cmd === 'ajouter_depot_wifi');
  expect(parties.length).toBeGreaterThanOrEqual(3);
  expect(parties.reduce((s, a) => s + a.octets, 0)).toBeGreaterThan(LIMITE_APPEL);
  expect(Math.max(...appels.map((a) => a.octets))).toBeLessThan(LIMITE_APPEL);

  for (const [largeur, nom] of [
    [1280, 'bureau'],
    [800, 'tablette'],
    [360, 'telephone'],
  ] as const) {
    await page.setViewportSize({ width: largeur, height: 900 });
    await page.screenshot({ path: join(artifacts, `partage-parties-${nom}.png`) });
  }
  await page.setViewportSize({ width: 1280, height: 900 });

  // The collaborator sees every sale, exactly as written.
  const { rejoindre, login } = await premierAcces(base, code, 'awa');
  expect(rejoindre.status).toBe(200);
  expect(login.status).toBe(200);
  const jeton = String(login.json.token);
  const ventes = async () => ((await api(base, '/api/wifi/snapshot', undefined, jeton)).json.tables as Record<string, Vente[]>).ventes_avicoles ?? [];
  const vues = await ventes();
  expect(vues).toHaveLength(VENTES);
  expect(vues.find((v) => v.id === 'vente-004321')?.nom_client).toBe('Client 4321 — Étal Marché Total (Bacongo) 🐔');

  // A collaborator's change is applied by the owner, who pushes the new snapshot in parts too.
  const avant = appels.length;
  const mutation = await api(
    base,
    '/api/wifi/mutate',
    { op_uuid: randomUUID(), type: 'upsert', table: 'ventes_avicoles', record: { id: 'vente-lan', nom_client: 'Client du marché LAN', quantite: 3 } },
    jeton,
  );
  expect(mutation.status).toBe(200);
  await expect.poll(() => appels.slice(avant).map((a) => a.cmd).includes('maj_snapshot_wifi_depot')).toBe(true);
  const pousse = appels.slice(avant).map((a) => a.cmd);
  expect(pousse).not.toContain('maj_snapshot_wifi');
  expect(pousse).not.toContain('abandonner_depot_wifi');
  const apres = await ventes();
  expect(apres).toHaveLength(VENTES + 1);
  expect(apres.find((v) => v.id === 'vente-lan')?.nom_client).toBe('Client du marché LAN');

  await page.getByTestId('btn-toggle-wifi').click();
  await expect(badge).toHaveText('Serveur Wi-Fi arrêté');
});
