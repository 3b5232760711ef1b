#!/usr/bin/python3
"""A real SMTP server on 127.0.0.1 for the mail tests (Debian's aiosmtpd).

usage: SmtpPeer.py FOLDER [--silent] [--tls CERT KEY]

Prints "port N" once it listens. Each mail it accepts lands in FOLDER as
mailNNN.eml (the data exactly as received) with mailNNN.json beside it
(envelope sender, recipients, whether the session was encrypted). With
--silent it accepts connections and never answers (a server that hangs).
With --tls it offers STARTTLS with that certificate.
"""
import asyncio
import json
import os
import ssl
import sys

from aiosmtpd.smtp import SMTP


class Sink:
    def __init__(self, folder):
        self.folder = folder
        self.count = 0

    async def handle_DATA(self, server, session, envelope):
        name = os.path.join(self.folder, "mail%03d" % self.count)
        self.count += 1
        meta = {"from": envelope.mail_from, "to": envelope.rcpt_tos,
                "tls": session.ssl is not None}
        with open(name + ".json.tmp", "w") as f:
            json.dump(meta, f)
        with open(name + ".eml.tmp", "wb") as f:
            f.write(envelope.original_content or envelope.content)
        os.rename(name + ".json.tmp", name + ".json")
        os.rename(name + ".eml.tmp", name + ".eml")
        return "250 OK"


async def main():
    folder = sys.argv[1]
    silent = "--silent" in sys.argv
    context = None
    if "--tls" in sys.argv:
        i = sys.argv.index("--tls")
        context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        context.load_cert_chain(sys.argv[i + 1], sys.argv[i + 2])
    loop = asyncio.get_running_loop()
    if silent:
        async def hang(reader, writer):
            await reader.read()
        server = await asyncio.start_server(hang, "127.0.0.1", 0)
    else:
        sink = Sink(folder)
        server = await loop.create_server(
            lambda: SMTP(sink, hostname="localhost", tls_context=context,
                         require_starttls=False, auth_require_tls=True),
            "127.0.0.1", 0)
    print("port %d" % server.sockets[0].getsockname()[1], flush=True)
    await asyncio.Event().wait()


asyncio.run(main())
