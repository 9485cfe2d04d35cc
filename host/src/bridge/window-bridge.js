// Injected by the host into the window's page before it loads: the page calls
// window.kestor.invoke(command, args) and gets a promise of the command's
// result, rejected with an Error carrying the host's French message.
// One JSON text travels each way; structured values are not used because a
// reply holding promises or functions never settles.
(() => {
  'use strict';
  const handlers = window.webkit && window.webkit.messageHandlers;
  const channel = handlers && handlers.kestorBridge;
  if (!channel || window.kestor) return;
  const invoke = (cmd, args) =>
    new Promise((resolve) => {
      resolve(channel.postMessage(JSON.stringify({ cmd: String(cmd), args: args === undefined ? {} : args })));
    }).then((reply) => {
      const answer = JSON.parse(reply);
      if (answer.ok) return answer.result;
      throw new Error(answer.erreur);
    });
  Object.defineProperty(window, 'kestor', { value: Object.freeze({ invoke }), enumerable: false });
})();
