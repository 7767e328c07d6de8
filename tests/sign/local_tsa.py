# SPDX-FileCopyrightText: 2026 The usbio2-list authors
# SPDX-License-Identifier: MIT
"""An RFC 3161 timestamp authority on 127.0.0.1 for the signing tests: openssl ts answers each
request, with a certificate from the throwaway authority (throwaway_keys.Keys), served over
HTTP from a thread of the test's own process."""

import http.server
import subprocess
import threading

TSA_CONFIG = """[ tsa ]
default_tsa = throwaway
[ throwaway ]
serial = {dir}/tsa.serial
crypto_device = builtin
signer_cert = {dir}/tsa.pem
certs = {dir}/ca.pem
signer_key = {dir}/tsa.key
signer_digest = sha256
default_policy = 1.2.3.4.1
digests = sha1, sha256, sha384, sha512
accuracy = secs:1
ordering = yes
tsa_name = no
ess_cert_id_chain = no
ess_cert_id_alg = sha256
"""


class LocalTsa:
    def __init__(self, keys):
        keys.issue("tsa", "usbio2-list throwaway timestamps", "timeStamping")
        config = keys.path("tsa.cnf")
        with open(config, "w") as f:
            f.write(TSA_CONFIG.format(dir=keys.dir))
        with open(keys.path("tsa.serial"), "w") as f:
            f.write("01\n")
        self.requests = 0
        tsa = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_POST(self):
                query = self.rfile.read(int(self.headers["Content-Length"]))
                reply = subprocess.run(["openssl", "ts", "-reply", "-config", config,
                                        "-queryfile", "/dev/stdin", "-out", "/dev/stdout"],
                                       input=query, capture_output=True).stdout
                tsa.requests += 1
                self.send_response(200 if reply else 500)
                self.send_header("Content-Type", "application/timestamp-reply")
                self.send_header("Content-Length", str(len(reply)))
                self.end_headers()
                self.wfile.write(reply)

            def log_message(self, *arguments):
                pass

        self.server = http.server.HTTPServer(("127.0.0.1", 0), Handler)
        self.url = "http://127.0.0.1:%d/" % self.server.server_address[1]
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()

    def close(self):
        self.server.shutdown()
        self.server.server_close()
