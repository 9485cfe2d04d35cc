import { afterEach, describe, expect, it } from 'vitest';
import { CLASSE_CLAVIER, evaluerClavier, ouvreClavier, surveillerClavier } from './clavier';

function champ(html: string): HTMLElement {
  const conteneur = document.createElement('div');
  conteneur.innerHTML = html;
  document.body.append(conteneur);
  return conteneur.firstElementChild as HTMLElement;
}

function fenetreDe(largeur: number, hauteur: number, visible?: number): Window {
  return {
    innerWidth: largeur,
    innerHeight: hauteur,
    visualViewport: visible === undefined ? null : { height: visible },
  } as unknown as Window;
}

afterEach(() => {
  document.body.innerHTML = '';
  document.documentElement.classList.remove(CLASSE_CLAVIER);
});

describe('ouvreClavier', () => {
  it.each([
    ['<input type="text">', true],
    ['<input>', true],
    ['<input type="number">', true],
    ['<textarea></textarea>', true],
    ['<select></select>', true],
    ['<input type="checkbox">', false],
    ['<input type="range">', false],
    ['<input type="file">', false],
    ['<button>ok</button>', false],
  ])('%s → %s', (html, attendu) => {
    expect(ouvreClavier(champ(html))).toBe(attendu);
  });
});

describe('evaluerClavier', () => {
  it('jamais à partir de 640 px', () => {
    expect(evaluerClavier(fenetreDe(640, 800, 300), champ('<input>'))).toBe(false);
  });

  it('un viewport visuel plus bas que 78 % de la fenêtre signale un clavier', () => {
    expect(evaluerClavier(fenetreDe(360, 740, 500), null)).toBe(true);
    expect(evaluerClavier(fenetreDe(360, 740, 700), null)).toBe(false);
  });

  it('le focus dans un champ de saisie signale un clavier, pas dans une case à cocher', () => {
    expect(evaluerClavier(fenetreDe(360, 740, 740), champ('<input type="text">'))).toBe(true);
    expect(evaluerClavier(fenetreDe(360, 740, 740), champ('<input type="checkbox">'))).toBe(false);
  });
});

describe('surveillerClavier', () => {
  it('sur un téléphone de 360 px, le focus d’un champ pose la classe, celui d’une case non', async () => {
    const largeurOrigine = Object.getOwnPropertyDescriptor(window, 'innerWidth');
    Object.defineProperty(window, 'innerWidth', { configurable: true, value: 360 });
    const arreter = surveillerClavier(window);
    const racine = document.documentElement;
    const texte = champ('<input type="text">') as HTMLInputElement;
    const caseACocher = champ('<input type="checkbox">') as HTMLInputElement;

    texte.focus();
    expect(racine.classList.contains(CLASSE_CLAVIER)).toBe(true);
    caseACocher.focus();
    expect(racine.classList.contains(CLASSE_CLAVIER)).toBe(false);

    texte.focus();
    texte.blur();
    // Leaving a field waits 40 ms before deciding, so moving between fields does not flicker.
    expect(racine.classList.contains(CLASSE_CLAVIER)).toBe(true);
    await new Promise((r) => setTimeout(r, 60));
    expect(racine.classList.contains(CLASSE_CLAVIER)).toBe(false);

    texte.focus();
    arreter();
    expect(racine.classList.contains(CLASSE_CLAVIER)).toBe(false);
    if (largeurOrigine === undefined) Reflect.deleteProperty(window, 'innerWidth');
    else Object.defineProperty(window, 'innerWidth', largeurOrigine);
  });
});
