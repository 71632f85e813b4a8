#!/usr/bin/env bash
# Builds the show as a web page into build/web/ (a static folder any web
# server can serve) and serves it on http://127.0.0.1:8400/ for a quick look.
#   scripts/web.sh              set up, build, serve (Ctrl+C stops the server)
#   scripts/web.sh --no-serve   set up and build only
# The page takes its show directory and build-time tools from a native build:
# KALVERO_NATIVE_PRESET (default "default") names it.  KALVERO_WEB_PORT sets
# the port; the browser keeps the page's files per address, so a fixed one.
# KALVERO_JOBS sets the build's jobs (default: the cores, at most 8).
set -euo pipefail
cd "$(dirname "$0")/.."
serve=1
if [ "${1:-}" = --no-serve ]; then serve=0; fi

scripts/install-deps.sh
scripts/web-deps.sh
export NODE_PATH=/usr/share/nodejs
native="${KALVERO_NATIVE_PRESET:-default}"
jobs="${KALVERO_JOBS:-$(( $(nproc) < 8 ? $(nproc) : 8 ))}"
cmake --preset "$native" >/dev/null
cmake --build --preset "$native" -j"$jobs" \
  --target kalvero_show kalvero_font_maker kalvero_text_pages_maker
cmake --preset web -DKALVERO_NATIVE_BUILD="$PWD/build/$native" >/dev/null
cmake --build --preset web -j"$jobs"

# What a server sends: each file compressed, as with gzip on the wire.
total=0
total_gz=0
for f in build/web/*; do
  total=$((total + $(stat -c %s "$f")))
  total_gz=$((total_gz + $(gzip -9 -c "$f" | wc -c)))
done
echo "build/web: $((total / 1024)) KiB, $((total_gz / 1024)) KiB compressed (gzip -9)"

if [ "$serve" = 1 ]; then
  port="${KALVERO_WEB_PORT:-8400}"
  if ! [[ $port =~ ^[0-9]+$ ]] || [ "$port" -lt 1 ] || [ "$port" -gt 65535 ]; then
    echo "scripts/web.sh: KALVERO_WEB_PORT must be a port number from 1 to 65535, not \"$port\"" >&2
    exit 2
  fi
  # A port another server holds ends in one line, not a traceback.
  exec python3 - "$port" build/web <<'PY'
import functools
import http.server
import sys

port, root = int(sys.argv[1]), sys.argv[2]
handler = functools.partial(http.server.SimpleHTTPRequestHandler, directory=root)
try:
    server = http.server.ThreadingHTTPServer(("127.0.0.1", port), handler)
except OSError as error:
    sys.exit(f"scripts/web.sh: cannot serve on 127.0.0.1:{port}: {error.strerror}; "
             "KALVERO_WEB_PORT picks another port")
print(f"Serving the show on http://127.0.0.1:{port}/ (Ctrl+C stops)", flush=True)
with server:
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
PY
fi
