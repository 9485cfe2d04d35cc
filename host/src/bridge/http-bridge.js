// Test harness only: the same window.kestor.invoke as in the window, carried
// over HTTP to the harness, which runs the host's real command table.
(() => {
  'use strict';
  if (window.kestor) return;
  const invoke = (cmd, args) =>
    new Promise((resolve) => {
      resolve(
        fetch('/__bridge', {
          method: 'POST',
          headers: { 'Content-Type': 'application/json' },
          body: JSON.stringify({ cmd: String(cmd), args: args === undefined ? {} : args }),
        }),
      );
    })
      .then((response) => response.json())
      .then((answer) => {
        if (answer.ok) return answer.result;
        throw new Error(answer.erreur);
      });
  Object.defineProperty(window, 'kestor', { value: Object.freeze({ invoke }), enumerable: false });
})();
