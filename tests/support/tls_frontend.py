#!/usr/bin/env python3
"""A TLS front for a plain HTTP server on loopback, as an operator puts nginx or stunnel before a node.

Usage: tls_frontend.py CERT KEY BACKEND_PORT LOG [PORT]

Listens on 127.0.0.1:PORT (0: any free port), writes the port it got to LOG.port, and for every connection
completes a TLS handshake with CERT and KEY, then carries bytes both ways to 127.0.0.1:BACKEND_PORT. Appends
to LOG one line per event: "handshake-ok", "handshake-failed REASON", and "recv N FIRST-LINE" for every
piece of application data it receives, so that a test can tell that nothing but a handshake arrived.
"""
import os
import socket
import ssl
import sys
import threading

cert, key, backend_port, log_path = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4]
port = int(sys.argv[5]) if len(sys.argv) > 5 else 0
lock = threading.Lock()


def log(line):
    with lock, open(log_path, "a", encoding="utf-8") as out:
        out.write(line + "\n")


def pump(source, sink, logged):
    try:
        while True:
            data = source.recv(65536)
            if not data:
                break
            if logged:
                first = data.split(b"\r\n", 1)[0][:80].decode("latin-1")
                log(f"recv {len(data)} {first}")
            sink.sendall(data)
    except OSError:
        pass
    finally:
        for end in (source, sink):
            try:
                end.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass


def serve(raw, context):
    try:
        tls = context.wrap_socket(raw, server_side=True)
    except (ssl.SSLError, OSError) as error:
        log(f"handshake-failed {error}")
        raw.close()
        return
    log("handshake-ok")
    try:
        backend = socket.create_connection(("127.0.0.1", backend_port))
    except OSError as error:
        log(f"backend-failed {error}")
        tls.close()
        return
    back = threading.Thread(target=pump, args=(backend, tls, False), daemon=True)
    back.start()
    pump(tls, backend, True)
    back.join()
    tls.close()
    backend.close()


def main():
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", port))
    listener.listen(512)
    with open(log_path + ".port.tmp", "w", encoding="utf-8") as out:
        out.write(str(listener.getsockname()[1]))
    os.replace(log_path + ".port.tmp", log_path + ".port")
    while True:
        raw, _ = listener.accept()
        threading.Thread(target=serve, args=(raw, context), daemon=True).start()


if __name__ == "__main__":
    main()
