#!/usr/bin/python3
"""A mail server for tests (aiosmtpd) on 127.0.0.1.

Prints its port on the first line of standard output, stores every message it accepts in
the folder given (N.eml: the bytes as received, N.json: the envelope) and writes the
commands that matter to the tests (EHLO, STARTTLS, AUTH, MAIL) to commands.log. It ends
when its standard input closes.

Options:
  --starttls CERT KEY   offer STARTTLS
  --tls CERT KEY        TLS from the start
  --auth USER PASSWORD  accept AUTH with this log-in (also without TLS, so that a client
                        that logs in in clear is seen doing so)
  --refuse ADDRESS      refuse this recipient (repeatable)
  --silent              accept connections and never greet
  --delay-data MS       wait this long before answering the end of a message
  --delay-quit MS       wait this long before answering QUIT
  --port N              listen on this port rather than a free one
"""

import argparse
import asyncio
import json
import os
import ssl
import sys
import threading

from aiosmtpd.smtp import SMTP, AuthResult


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("folder")
    parser.add_argument("--starttls", nargs=2)
    parser.add_argument("--tls", nargs=2)
    parser.add_argument("--auth", nargs=2)
    parser.add_argument("--refuse", action="append", default=[])
    parser.add_argument("--silent", action="store_true")
    parser.add_argument("--delay-data", type=int, default=0)
    parser.add_argument("--delay-quit", type=int, default=0)
    parser.add_argument("--port", type=int, default=0)
    args = parser.parse_args()

    folder = args.folder
    counter = [0]
    refused = {a.lower() for a in args.refuse}

    def log_command(text):
        with open(os.path.join(folder, "commands.log"), "a") as log:
            log.write(text + "\n")

    class Handler:
        async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
            if address.lower() in refused:
                return "550 5.1.1 <%s>: Recipient address rejected" % address
            envelope.rcpt_tos.append(address)
            return "250 OK"

        async def handle_DATA(self, server, session, envelope):
            counter[0] += 1
            base = os.path.join(folder, str(counter[0]))
            with open(base + ".eml.part", "wb") as f:
                f.write(envelope.original_content)
            with open(base + ".json", "w") as f:
                json.dump({"mail_from": envelope.mail_from, "rcpt_tos": envelope.rcpt_tos}, f)
            os.rename(base + ".eml.part", base + ".eml")
            if args.delay_data:
                await asyncio.sleep(args.delay_data / 1000)
            return "250 Message accepted for delivery"

    def authenticator(server, session, envelope, mechanism, auth_data):
        ok = (args.auth is not None and auth_data.login.decode() == args.auth[0]
              and auth_data.password.decode() == args.auth[1])
        # handled=False: the server answers a refused log-in itself.
        return AuthResult(success=ok, handled=False)

    def context(pair):
        ctx = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        ctx.load_cert_chain(pair[0], pair[1])
        return ctx

    class RecordingSMTP(SMTP):
        async def smtp_EHLO(self, arg):
            log_command("EHLO" + (" tls" if self._tls_protocol or args.tls else ""))
            return await super().smtp_EHLO(arg)

        async def smtp_STARTTLS(self, arg):
            log_command("STARTTLS")
            return await super().smtp_STARTTLS(arg)

        async def smtp_AUTH(self, arg):
            log_command("AUTH" + (" tls" if self._tls_protocol or args.tls else ""))
            return await super().smtp_AUTH(arg)

        async def smtp_MAIL(self, arg):
            log_command("MAIL" + (" tls" if self._tls_protocol or args.tls else ""))
            return await super().smtp_MAIL(arg)

        async def smtp_QUIT(self, arg):
            log_command("QUIT")
            if args.delay_quit:
                await asyncio.sleep(args.delay_quit / 1000)
            return await super().smtp_QUIT(arg)

    def factory():
        options = {}
        if args.starttls:
            options["tls_context"] = context(args.starttls)
            options["require_starttls"] = False
        if args.auth:
            options["authenticator"] = authenticator
            options["auth_require_tls"] = False
        return RecordingSMTP(Handler(), hostname="test.invalid", **options)

    class Silent(asyncio.Protocol):
        def connection_made(self, transport):
            self.transport = transport

    loop = asyncio.new_event_loop()
    asyncio.set_event_loop(loop)
    make = (lambda: Silent()) if args.silent else factory
    server = loop.run_until_complete(loop.create_server(
        make, host="127.0.0.1", port=args.port, ssl=context(args.tls) if args.tls else None))
    print(server.sockets[0].getsockname()[1], flush=True)

    def wait_for_stdin():
        sys.stdin.buffer.read()
        loop.call_soon_threadsafe(loop.stop)

    threading.Thread(target=wait_for_stdin, daemon=True).start()
    loop.run_forever()


if __name__ == "__main__":
    main()
