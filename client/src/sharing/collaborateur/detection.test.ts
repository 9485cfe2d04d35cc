import { describe, expect, it, vi } from 'vitest';
import { detecterModeCollaborateur, type EnvironnementDetection } from './detection';

const INFO = { mode_principal: true, app_nom: 'KESTOR Plumora', app_version: '1.0.1', structure_nom: 'Ferme Awa', revision: 7 };

function json(corps: unknown, status = 200, type = 'application/json; charset=utf-8'): () => Promise<Response> {
  return () => Promise.resolve(new Response(JSON.stringify(corps), { status, headers: { 'content-type': type } }));
}
const reseauCoupe = () => Promise.reject(new TypeError('Failed to fetch'));

describe('collaborator mode detection', () => {
  const cas: [string, Partial<EnvironnementDetection>, boolean, string?][] = [
    ["owner's window: bridge, plain path, no code", { pont: true, marqueur: false }, false],
    ["owner's window even with the marker", { pont: true, marqueur: true }, false],
    ['join link opened in a window with the bridge', { pont: true, chemin: '/rejoindre-equipe', requete: '?invite=123456' }, true, '123456'],
    ['plain page with neither marker, join path nor code', { marqueur: false }, false],
    ['marker and the server answers as the owner', { marqueur: true }, true, ''],
    ['marker but the info answer is not JSON', { marqueur: true, lireInfo: json('<html>', 200, 'text/html') }, false],
    ['marker but the info answer is not the owner', { marqueur: true, lireInfo: json({ mode_principal: false }) }, false],
    ['marker and a network failure', { marqueur: true, lireInfo: reseauCoupe }, false],
    ['join path and a network failure', { chemin: '/rejoindre-equipe', lireInfo: reseauCoupe }, true, ''],
    ['code and a 404 info', { requete: '?invite=%20654321%20', lireInfo: json({}, 404) }, true, '654321'],
    ['join path and an HTML 200 answer', { chemin: '/rejoindre-equipe', lireInfo: json('x', 200, 'text/html') }, false],
    ['join sub-path and a garbled JSON body', { chemin: '/rejoindre-equipe/x', lireInfo: () => Promise.resolve(new Response('{', { headers: { 'content-type': 'application/json' } })) }, true, ''],
  ];
  it.each(cas)('%s', async (_nom, env, attendu, code) => {
    const lireInfo = vi.fn(env.lireInfo ?? json(INFO));
    const r = await detecterModeCollaborateur({ chemin: '/', requete: '', marqueur: false, pont: false, ...env, lireInfo });
    expect(r.collaborateur).toBe(attendu);
    if (r.collaborateur) expect(r.code).toBe(code);
  });

  it('keeps the host information of an owner answer and asks nothing of a plain page', async () => {
    const r = await detecterModeCollaborateur({ chemin: '/', requete: '', marqueur: true, pont: false, lireInfo: json(INFO) });
    expect(r).toEqual({
      collaborateur: true,
      code: '',
      info: { app_nom: 'KESTOR Plumora', app_version: '1.0.1', structure_nom: 'Ferme Awa', revision: 7 },
    });
    const lireInfo = vi.fn(json(INFO));
    await detecterModeCollaborateur({ chemin: '/', requete: '', marqueur: false, pont: true, lireInfo });
    expect(lireInfo).not.toHaveBeenCalled();
  });
});
