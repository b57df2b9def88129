#!/usr/bin/python3 -W ignore
"""A mail server on loopback for the notes' tests.

Prints the port it listens on, then serves until it is killed. Every
message it accepts is written to the folder as <n>.eml, preceded by the
envelope ("MAIL FROM" and "RCPT TO" lines) and an empty line.

  --modo plano      plain SMTP
  --modo starttls   STARTTLS required before anything else
  --modo tls        TLS from the first byte
  --modo corta      greets, then drops the connection at the first command
  --usuario/--clave login required with these (otherwise no login)
"""

import argparse
import asyncio
import itertools
import logging
import os
import ssl
import sys

from aiosmtpd.smtp import SMTP, AuthResult


class Guardar:
    def __init__(self, carpeta):
        self.carpeta = carpeta
        self.numero = itertools.count(1)

    async def handle_DATA(self, server, session, envelope):
        ruta = os.path.join(self.carpeta, "%d.eml" % next(self.numero))
        with open(ruta + ".tmp", "wb") as f:
            f.write(("MAIL FROM: %s\r\n" % envelope.mail_from).encode())
            for destino in envelope.rcpt_tos:
                f.write(("RCPT TO: %s\r\n" % destino).encode())
            f.write(b"\r\n")
            f.write(envelope.original_content or envelope.content)
        os.replace(ruta + ".tmp", ruta)
        return "250 OK"


class Corta(asyncio.Protocol):
    def connection_made(self, transport):
        self.transport = transport
        transport.write(b"220 prueba ESMTP\r\n")

    def data_received(self, data):
        self.transport.close()


def autenticador(usuario, clave):
    def validar(server, session, envelope, mechanism, auth_data):
        ok = auth_data.login == usuario.encode() and auth_data.password == clave.encode()
        return AuthResult(success=ok, handled=False)
    return validar


async def principal(args):
    contexto = None
    if args.modo in ("starttls", "tls"):
        contexto = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        contexto.load_cert_chain(args.cert, args.llave)
    loop = asyncio.get_running_loop()
    if args.modo == "corta":
        fabrica = Corta
    else:
        manejador = Guardar(args.carpeta)
        opciones = dict(hostname="prueba", auth_require_tls=False)
        if args.usuario:
            opciones.update(auth_required=True, authenticator=autenticador(args.usuario, args.clave))
        if args.modo == "starttls":
            opciones.update(tls_context=contexto, require_starttls=True)

        def fabrica():
            return SMTP(manejador, **opciones)
    servidor = await loop.create_server(fabrica, "127.0.0.1", 0, ssl=contexto if args.modo == "tls" else None)
    print(servidor.sockets[0].getsockname()[1], flush=True)
    async with servidor:
        await servidor.serve_forever()


def main():
    logging.disable(logging.CRITICAL)
    p = argparse.ArgumentParser()
    p.add_argument("--modo", default="plano", choices=["plano", "starttls", "tls", "corta"])
    p.add_argument("--carpeta", default=".")
    p.add_argument("--cert")
    p.add_argument("--llave")
    p.add_argument("--usuario")
    p.add_argument("--clave")
    try:
        asyncio.run(principal(p.parse_args()))
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
