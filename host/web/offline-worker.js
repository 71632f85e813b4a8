// The page's service worker: it keeps the page and the show's files, so a
// visitor who came once can play the show offline (and add it to a home
// screen).  Online, every file comes from the server as before and the copy
// kept is renewed; only a request that cannot reach the server is answered
// from the copy.  The program and its data are kept together: a file of one
// build beside one of another would not run.
'use strict';
const kKept = 'kalvero-page';
// Every file of the page, listed by the build (host/web/CMakeLists.txt).
const kFiles = [@KALVERO_KEPT_FILES@];

self.addEventListener('install', (event) => {
  // All or nothing: a copy without the program would not play offline.
  event.waitUntil(caches.open(kKept).then((cache) => cache.addAll(kFiles)).then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(self.clients.claim());
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== location.origin) return;
  event.respondWith((async () => {
    const cache = await caches.open(kKept);
    try {
      const response = await fetch(request);
      if (response.ok && !new URL(request.url).search) cache.put(request, response.clone());
      return response;
    } catch (offline) {
      // The page's options are in its address (?headless ...): the page is the same.
      const kept = await cache.match(request, { ignoreSearch: request.mode === 'navigate' });
      if (kept) return kept;
      throw offline;
    }
  })());
});
