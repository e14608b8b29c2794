// What the page does for where it was opened from, and what it says when the
// game cannot start. Served over http(s), it links the web app manifest and
// registers the service worker that keeps the site for offline visits; from
// a folder (a file: address) it does neither, since there the browser
// refuses both and says so in the console.
'use strict';

(() => {
  const started = () => document.body.dataset.ready === 'true';

  // After the frame that shows the first world: the worker's first visit
  // fetches the whole site again, which would only slow that picture down.
  const afterTheFirstWorld = (then) => {
    const watch = new MutationObserver(() => {
      if (!started()) return;
      watch.disconnect();
      requestAnimationFrame(() => setTimeout(then, 0));
    });
    watch.observe(document.body, { attributes: true, attributeFilter: ['data-ready'] });
  };

  if (location.protocol === 'http:' || location.protocol === 'https:') {
    afterTheFirstWorld(() => {
      const manifest = document.createElement('link');
      manifest.rel = 'manifest';
      manifest.href = 'manifest.json';
      document.head.appendChild(manifest);
      // Where the browser keeps no workers (a plain http: host that is not
      // this machine, a private window) the page plays online all the same.
      if ('serviceWorker' in navigator) {
        navigator.serviceWorker.register('worker.js', { updateViaCache: 'none' }).catch(() => {});
      }
    });
  }

  // Until the page is ready, a failure to load or start the game is said on
  // the page, where the world would be, not only in the console.
  const fail = (reason) => {
    if (started()) return;
    const shown = document.getElementById('start-failure');
    shown.textContent = `The game could not start in this browser: ${reason}. ` +
      'A current browser with JavaScript and WebAssembly plays it; reloading the page may help.';
    shown.hidden = false;
  };
  if (typeof WebAssembly !== 'object') fail('it runs no WebAssembly');
  window.addEventListener('fernwickvale-failed', (event) => fail(event.detail));
  // A script that could not be loaded, or that threw; not the manifest or
  // an icon, without which the game plays. From a folder the browser hides
  // what went wrong in another file's script ("Script error."): that one
  // failed is said all the same.
  window.addEventListener('error', (event) => {
    if (event.target instanceof HTMLScriptElement) fail(`${event.target.src} could not be loaded`);
    else if (event.target === window) fail(event.error ? String(event.error) : 'a script of the page failed');
  }, true);
  window.addEventListener('unhandledrejection', (event) => fail(String(event.reason)));
})();
