/** Worker: one credential hash, off the page's thread so a slow phone's page never freezes. */
import { hacherSecret } from '../../shell/compte/credentials';

export interface DemandeHachage {
  secret: string;
  selHex: string;
  iterations?: number;
}

export type ReponseHachage = { ok: true; hex: string } | { ok: false; message: string };

self.onmessage = (e: MessageEvent<DemandeHachage>) => {
  const { secret, selHex, iterations } = e.data;
  hacherSecret(secret, selHex, iterations).then(
    (hex) => {
      self.postMessage({ ok: true, hex } satisfies ReponseHachage);
    },
    (err: unknown) => {
      self.postMessage({ ok: false, message: err instanceof Error ? err.message : String(err) } satisfies ReponseHachage);
    },
  );
};
