#!/usr/bin/env python3
"""Serves the browser game's site: serve.py SITE_DIR [PORT] on 127.0.0.1."""

import functools
import http.server
import sys


class SiteHandler(http.server.SimpleHTTPRequestHandler):
    # WebAssembly is compiled while it downloads only when served as such.
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".js": "text/javascript", ".data": "application/octet-stream"}

    def end_headers(self):
        # Every load of the page gets the site as it is now.
        self.send_header("Cache-Control", "no-store")
        super().end_headers()


class QuietSiteHandler(SiteHandler):
    def log_message(self, *args):
        pass


def server(site, port, quiet=False):
    handler = functools.partial(QuietSiteHandler if quiet else SiteHandler, directory=site)
    return http.server.ThreadingHTTPServer(("127.0.0.1", port), handler)


def main():
    if len(sys.argv) not in (2, 3) or sys.argv[1] in ("-h", "--help"):
        print("usage: serve.py SITE_DIR [PORT]", file=sys.stderr)
        return 2
    port = int(sys.argv[2]) if len(sys.argv) == 3 else 8000
    try:
        httpd = server(sys.argv[1], port)
    except OSError as error:
        print("serve.py: cannot serve on 127.0.0.1:%d: %s" % (port, error.strerror), file=sys.stderr)
        return 1
    print("skorva in the browser: http://127.0.0.1:%d/ (Ctrl-C stops)" % port, flush=True)
    try:
        httpd.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
