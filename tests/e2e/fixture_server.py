#!/usr/bin/env python3
"""A small HTTP server for end-to-end tests: answers GET requests with fixture files.

Usage: fixture_server.py <fixtures-dir> <mode-file> <requests-log>
Routes: /v1/forecast -> web/forecast/berlin.json (or sun-tokyo.json when the query asks for
sunrise), /v1/search -> web/geocoding/berlin.json, anything else -> 404. While the mode file holds
"500" every answer is a 500. Prints the port on its first line, then serves until killed.
"""
import http.server
import os
import sys

FIXTURES, MODE_FILE, LOG = sys.argv[1], sys.argv[2], sys.argv[3]


class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        with open(LOG, "a") as log:
            log.write(self.path + "\n")
        mode = open(MODE_FILE).read().strip() if os.path.exists(MODE_FILE) else ""
        path = self.path.split("?", 1)[0]
        body, status = b"", 404
        if mode == "500":
            body, status = b"{}", 500
        elif path == "/v1/forecast":
            name = "sun-tokyo.json" if "sunrise" in self.path else "berlin.json"
            body, status = open(os.path.join(FIXTURES, "web/forecast", name), "rb").read(), 200
        elif path == "/v1/search":
            body, status = open(os.path.join(FIXTURES, "web/geocoding/berlin.json"), "rb").read(), 200
        self.send_response(status)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


server = http.server.HTTPServer(("127.0.0.1", 0), Handler)
print(server.server_address[1], flush=True)
server.serve_forever()
