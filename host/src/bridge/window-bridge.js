// Injected by the host into the window's page before it loads: the page calls
// window.kestor.invoke(command, args) and gets a promise of the command's
// result, rejected with an Error carrying the host's French message.
// One JSON text travels each way; structured values are not used because a
// reply holding promises or functions never settles.
(() => {
  'use strict';
  // Only the application's own page gets the bridge, whatever document the
  // top frame happens to hold.
  if (location.protocol !== 'kestor:' || location.host !== 'app') return;
  const handlers = window.webkit && window.webkit.messageHandlers;
  const channel = handlers && handlers.kestorBridge;
  if (!channel || window.kestor) return;
  // Every frame can post to the handler, but only this script, injected into
  // the top frame alone, holds the key the host checks: a frame of another
  // origin can reach neither this closure nor window.kestor.
  const key = '@KESTOR_CLE_PONT@';
  const invoke = (cmd, args) =>
    new Promise((resolve) => {
      resolve(channel.postMessage(JSON.stringify({ cle: key, cmd: String(cmd), args: args === undefined ? {} : args })));
    }).then((reply) => {
      const answer = JSON.parse(reply);
      if (answer.ok) return answer.result;
      throw new Error(answer.erreur);
    });
  Object.defineProperty(window, 'kestor', { value: Object.freeze({ invoke }), enumerable: false });
})();
