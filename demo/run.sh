#!/usr/bin/env bash
# `make demo`: a development build of Dovrel pointed at the demo page, served from this folder
# by a local HTTPS server. The certificate is made on the first run and kept in the build
# folder, so later runs neither make a new one nor rebuild.
# usage: demo/run.sh BUILD_DIR PORT [JOBS]
set -euo pipefail
cd "$(dirname "$0")/.."
build=$1
port=$2
jobs=${3:-$(nproc)}
certificates="$build/demo-certificate"

if [[ ! -f "$certificates/certificate.pem" ]]; then
    mkdir -p "$certificates"
    openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 3650 \
        -subj "/CN=localhost" -addext "subjectAltName=DNS:localhost" \
        -keyout "$certificates/key.pem" -out "$certificates/certificate.pem" 2>/dev/null
fi

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDOVREL_BUILD_TESTS=OFF \
    -DDOVREL_WEB_HOST="localhost:$port" \
    -DDOVREL_DEV_CERTIFICATE="$(pwd)/$certificates/certificate.pem" >/dev/null
cmake --build "$build" -j "$jobs" --target dovrel

/usr/bin/python3 demo/serve.py "$port" "$certificates/certificate.pem" "$certificates/key.pem" &
server=$!
trap 'kill "$server" 2>/dev/null || true' EXIT
# The program starts once the server answers.
for _ in $(seq 100); do
    if /usr/bin/python3 -c 'import socket, sys; socket.create_connection(("127.0.0.1", int(sys.argv[1])), 0.2)' "$port" 2>/dev/null; then
        break
    fi
    kill -0 "$server" 2>/dev/null || { echo "demo: the server did not start" >&2; exit 1; }
    sleep 0.1
done
"./$build/bin/dovrel"
