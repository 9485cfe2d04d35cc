/**
 * Lists derived from a table copy (filtered, sorted) follow the copy when it
 * was brought up to date from an older one by a few records: the older
 * copy's list is patched instead of 20 000 records being sorted again after
 * every save.
 */

interface Origine {
  /** The list this one was made from. */
  source: readonly unknown[];
  /** The records (by id) that differ between the two: changed, added or removed. */
  ids: ReadonlySet<unknown>;
}

const origines = new WeakMap<readonly unknown[], Origine>();

/** Records that `liste` is `source` but for the records of `ids`, every other record in the same order. */
export function noterOrigine(liste: readonly unknown[], source: readonly unknown[], ids: ReadonlySet<unknown>): void {
  origines.set(liste, { source, ids });
  // One step back is all a patch needs: a chain of every earlier list (and
  // the sorted and filtered lists kept for each) would grow with every save.
  origines.delete(source);
}

export function origineDe(liste: readonly unknown[]): Origine | undefined {
  return origines.get(liste);
}

/**
 * What a stable sort by `comparer` of the records of `liste` kept by
 * `garder` gives, made from the same derivation of the list `liste` came
 * from (`deriveeSource`) and the ids that differ. Ties keep the order of
 * `liste`, as a stable sort of it would.
 */
export function rederiver<T extends Readonly<Record<string, unknown>>>(
  liste: readonly T[],
  deriveeSource: readonly T[],
  ids: ReadonlySet<unknown>,
  garder: (e: T) => boolean,
  comparer: (a: T, b: T) => number,
): T[] {
  const rang = new Map<unknown, number>();
  const nouveaux: T[] = [];
  liste.forEach((e, i) => {
    rang.set(e['id'], i);
    if (ids.has(e['id']) && garder(e)) nouveaux.push(e);
  });
  const ordre = (a: T, b: T) => comparer(a, b) || (rang.get(a['id']) ?? 0) - (rang.get(b['id']) ?? 0);
  const gardes = deriveeSource.filter((e) => !ids.has(e['id']));
  if (nouveaux.length === 0) return gardes;
  nouveaux.sort(ordre);
  const resultat: T[] = [];
  let depuis = 0;
  for (const n of nouveaux) {
    // The first kept record that goes after n, searched from the previous one's place.
    let bas = depuis;
    let haut = gardes.length;
    while (bas < haut) {
      const milieu = (bas + haut) >>> 1;
      if (ordre(gardes[milieu] as T, n) < 0) bas = milieu + 1;
      else haut = milieu;
    }
    for (let i = depuis; i < bas; i += 1) resultat.push(gardes[i] as T);
    resultat.push(n);
    depuis = bas;
  }
  for (let i = depuis; i < gardes.length; i += 1) resultat.push(gardes[i] as T);
  return resultat;
}
