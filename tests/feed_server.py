#!/usr/bin/env python3
"""A small HTTP server on 127.0.0.1 for the feed tests.

Usage: feed_server.py FOLDER
Prints its port on the first line of standard output, then serves until it is killed:
  /feeds/NAME        the file FOLDER/NAME, "@PORT@" in it replaced by the port, with an ETag and
                     a Last-Modified; a matching If-None-Match or If-Modified-Since gets 304.
                     A name ending in "-latin1header.xml" is sent as text/xml; charset=ISO-8859-1.
  /delayed/MS/NAME   /feeds/NAME after a wait of MS milliseconds (a distant server)
  /hops/N            N redirects: to /hops/N-1, and from /hops/1 to /feeds/rss2.xml
  /loop              a redirect to itself
  /to-file           a redirect to file:///etc/passwd
  /missing           404
  /slow              never answers (sleeps a minute)
  /huge              50 MB of feed, announced by its Content-Length
  /huge-unsized      50 MB of feed without a Content-Length
  /counts            JSON: the number of requests each path got (with its query), and
                     "304 PATH" for the not-modified answers; this path itself is not counted
Every other path (a probe an external entity would hit, say) is counted and gets 404.
"""

import email.utils
import hashlib
import http.server
import json
import os
import sys
import threading
import time

FOLDER = sys.argv[1]
COUNTS = {}
LOCK = threading.Lock()
HUGE = 50 << 20


def count(key):
    with LOCK:
        COUNTS[key] = COUNTS.get(key, 0) + 1


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def answer(self, status, body=b"", headers=()):
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def redirect(self, where):
        self.answer(302, headers=[("Location", where)])

    def stream(self, sized):
        self.send_response(200)
        self.send_header("Content-Type", "application/rss+xml")
        if sized:
            self.send_header("Content-Length", str(HUGE))
        else:
            self.send_header("Connection", "close")
            self.close_connection = True
        self.end_headers()
        chunk = b"<!-- " + b"x" * 65000 + b" -->\n"
        try:
            self.wfile.write(b'<?xml version="1.0"?><rss version="2.0"><channel>\n')
            sent = 0
            while sent < HUGE:
                self.wfile.write(chunk)
                sent += len(chunk)
        except OSError:
            pass

    def feed(self, name):
        path = os.path.join(FOLDER, name)
        if "/" in name or not os.path.isfile(path):
            return self.answer(404)
        with open(path, "rb") as f:
            body = f.read().replace(b"@PORT@", str(self.server.server_address[1]).encode())
        etag = '"' + hashlib.sha1(body).hexdigest()[:16] + '"'
        modified = email.utils.formatdate(int(os.path.getmtime(path)), usegmt=True)
        if self.headers.get("If-None-Match") == etag or (
                self.headers.get("If-None-Match") is None and self.headers.get("If-Modified-Since") == modified):
            count("304 " + self.path)
            return self.answer(304, headers=[("ETag", etag)])
        kind = "text/xml; charset=ISO-8859-1" if name.endswith("-latin1header.xml") else "application/rss+xml"
        self.answer(200, body, [("Content-Type", kind), ("ETag", etag), ("Last-Modified", modified)])

    def do_GET(self):
        path = self.path.split("?")[0]
        if path == "/counts":
            with LOCK:
                body = json.dumps(COUNTS, sort_keys=True).encode()
            return self.answer(200, body, [("Content-Type", "application/json")])
        count(self.path)
        if path.startswith("/feeds/"):
            return self.feed(path[len("/feeds/"):])
        if path.startswith("/delayed/"):
            ms, name = path[len("/delayed/"):].split("/", 1)
            time.sleep(int(ms) / 1000)
            return self.feed(name)
        if path.startswith("/hops/"):
            n = int(path[len("/hops/"):])
            return self.redirect("/feeds/rss2.xml" if n <= 1 else f"/hops/{n - 1}")
        if path == "/loop":
            return self.redirect("/loop")
        if path == "/to-file":
            return self.redirect("file:///etc/passwd")
        if path == "/slow":
            time.sleep(60)
            return self.answer(200, b"<rss/>")
        if path in ("/huge", "/huge-unsized"):
            return self.stream(path == "/huge")
        self.answer(404)


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True
    request_queue_size = 64  # many feeds at once: the default 5 drops connections


def main():
    server = Server(("127.0.0.1", 0), Handler)
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
