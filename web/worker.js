// The site's service worker: it keeps every file of one version of the site
// in a cache of its own, so that a visit without a network still plays, and
// answers the site's requests from that cache alone, so that a page is never
// shown with a module of another version. A new version is fetched whole,
// each file checked against its digest, while the old one goes on serving;
// it takes over once no page of the old one is open, and the old cache goes.
// tools/web writes the version and the files' SHA-256 digests in.
'use strict';

const VERSION = '@VERSION@';
const FILES = new Map(Object.entries({ /* @FILES@ */ }));

// Two copies of the site at two paths of one host keep caches of their own.
const SCOPE = new URL(self.registration.scope);
const PREFIX = `fernwickvale ${SCOPE.pathname} `;
const CACHE = PREFIX + VERSION;

async function digestOf(bytes) {
  const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', bytes));
  return [...digest].map((byte) => byte.toString(16).padStart(2, '0')).join('');
}

// Every file from the network (not from the browser's HTTP cache, which may
// hold another version's), kept only when all of them are this version's.
async function keepThisVersion() {
  const fetched = await Promise.all([...FILES].map(async ([name, digest]) => {
    const address = new URL(name, SCOPE);
    const response = await fetch(address, { cache: 'no-store' });
    if (!response.ok) throw new Error(`${name}: ${response.status} ${response.statusText}`);
    const bytes = await response.arrayBuffer();
    if (await digestOf(bytes) !== digest) throw new Error(`${name} is not the file of version ${VERSION}`);
    // Kept as a response of its own: one that came through a redirect (a
    // host that sends index.html to its folder's address) would not be
    // taken for a page.
    const { status, statusText, headers } = response;
    return [address, new Response(bytes, { status, statusText, headers })];
  }));
  const cache = await caches.open(CACHE);
  try {
    await Promise.all(fetched.map(([address, response]) => cache.put(address, response)));
  } catch (error) {
    await caches.delete(CACHE);  // never half a version
    throw error;
  }
}

async function dropOtherVersions() {
  for (const name of await caches.keys()) {
    if (name.startsWith(PREFIX) && name !== CACHE) await caches.delete(name);
  }
}

// The site's file that a request asks for ('index.html' for the site's own
// address), or null for anything else.
function siteFile(request) {
  const address = new URL(request.url);
  if (request.method !== 'GET' || address.origin !== SCOPE.origin || !address.pathname.startsWith(SCOPE.pathname)) {
    return null;
  }
  const name = address.pathname.slice(SCOPE.pathname.length) || 'index.html';
  return FILES.has(name) ? name : null;
}

async function answer(request, name) {
  const cache = await caches.open(CACHE);
  return (await cache.match(new URL(name, SCOPE))) || fetch(request);
}

self.addEventListener('install', (event) => event.waitUntil(keepThisVersion()));
self.addEventListener('activate', (event) => event.waitUntil(dropOtherVersions()));
self.addEventListener('fetch', (event) => {
  const name = siteFile(event.request);
  if (name !== null) event.respondWith(answer(event.request, name));
});
