// Put before the module's script (--pre-js): the WebAssembly module is
// embedded in the script as a data: address. Left to itself the script
// would fetch that address, which the page's Content-Security-Policy does
// not allow (connect-src is the site's alone); compiled here from the
// decoded bytes, it needs no fetch at all, from a folder or from a server.
Module['instantiateWasm'] = (imports, receiveInstance) => {
  WebAssembly.instantiate(getBinary(wasmBinaryFile), imports).then(
    (result) => receiveInstance(result.instance, result.module),
    (reason) => abort('the game module could not start: ' + reason));
  return {};  // the exports come later, through receiveInstance
};

// A module that cannot start is said on the page (site.js shows it): the
// promise that the page waits on rejects, but a browser tells no other
// script of that when the page was opened from a folder.
Module['onAbort'] = (reason) => {
  window.dispatchEvent(new CustomEvent('fernwickvale-failed', { detail: String(reason) }));
};
