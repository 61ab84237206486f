#!/usr/bin/python3
"""Serves the demo page over HTTPS on localhost: /desktop is desktop.html, and the other files
of this folder by name. Nothing outside the folder is served.

usage: serve.py PORT CERTIFICATE KEY
"""
import http.server
import ssl
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent
FILES = {
    "/desktop": ("desktop.html", "text/html; charset=utf-8"),
    "/demo.js": ("demo.js", "text/javascript; charset=utf-8"),
    "/demo.css": ("demo.css", "text/css; charset=utf-8"),
}


class DemoHandler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        path = self.path.split("?", 1)[0]
        if path not in FILES:
            self.send_error(404)
            return
        name, kind = FILES[path]
        body = (ROOT / name).read_bytes()
        self.send_response(200)
        self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Cache-Control", "no-store")
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, format, *args):
        sys.stderr.write("demo server: " + (format % args) + "\n")


def main():
    port, certificate, key = int(sys.argv[1]), sys.argv[2], sys.argv[3]
    server = http.server.ThreadingHTTPServer(("127.0.0.1", port), DemoHandler)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(certificate, key)
    server.socket = context.wrap_socket(server.socket, server_side=True)
    print(f"demo server: https://localhost:{port}/desktop", file=sys.stderr, flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
