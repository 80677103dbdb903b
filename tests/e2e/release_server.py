#!/usr/bin/env python3
"""A release server for the update test: GET /api/update answers the release JSON in
<dir>/release.json; GET /dl/<name> answers the file <dir>/<name>; anything else is a 404.
Every request path is appended to <log>. Prints its port on the first line, then serves until killed.

Usage: release_server.py <dir> <log>
"""
import http.server
import os
import sys

ROOT, LOG = sys.argv[1], sys.argv[2]


class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        with open(LOG, "a") as log:
            log.write(self.path + "\n")
        path = self.path.split("?", 1)[0]
        name = None
        if path == "/api/update":
            name = "release.json"
        elif path.startswith("/dl/") and "/" not in path[4:]:
            name = path[4:]
        file = os.path.join(ROOT, name) if name else None
        if file and os.path.isfile(file):
            body, status = open(file, "rb").read(), 200
        else:
            body, status = b"", 404
        self.send_response(status)
        self.send_header("Content-Type", "application/json" if name == "release.json" else "application/octet-stream")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


server = http.server.HTTPServer(("127.0.0.1", 0), Handler)
print(server.server_address[1], flush=True)
server.serve_forever()
