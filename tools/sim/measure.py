#!/usr/bin/env python3
"""Starts stakeboard-sim with many nodes, polls every node as the console does ("listaccounts" then
"getinfo" over one kept-alive connection per node) and prints the simulator's resident size and thread
count from /proc, idle and with every connection open.

    python3 tools/sim/measure.py build/tools/sim/stakeboard-sim --nodes 10000 --rounds 2
"""
import argparse
import json
import socket
import subprocess
import time


def status(pid):
    fields = {}
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            key, _, value = line.partition(":")
            if key in ("VmRSS", "VmHWM", "Threads"):
                fields[key] = value.strip()
    return fields


def request(method, params, user, password):
    body = json.dumps({"method": method, "params": params}, separators=(",", ":")).encode()
    head = (f"POST /rpc HTTP/1.1\r\nHost: 127.0.0.1\r\nuser: {user}\r\npassword: {password}\r\n"
            f"Content-Length: {len(body)}\r\n\r\n").encode()
    return head + body


def read_reply(sock, buffer):
    while b"\r\n\r\n" not in buffer:
        chunk = sock.recv(65536)
        if not chunk:
            raise ConnectionError("closed")
        buffer += chunk
    head, _, rest = buffer.partition(b"\r\n\r\n")
    length = int([l for l in head.split(b"\r\n") if l.lower().startswith(b"content-length:")][0].split(b":")[1])
    while len(rest) < length:
        chunk = sock.recv(65536)
        if not chunk:
            raise ConnectionError("closed")
        rest += chunk
    return json.loads(rest[:length]), rest[length:]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("binary")
    parser.add_argument("--nodes", type=int, default=10000)
    parser.add_argument("--base-port", type=int, default=40000)
    parser.add_argument("--rounds", type=int, default=2)
    args = parser.parse_args()

    stats_port = args.base_port - 1
    sim = subprocess.Popen([args.binary, "--nodes", str(args.nodes), "--base-port", str(args.base_port),
                            "--stats-port", str(stats_port), "--control-port", str(stats_port - 1)],
                           stdout=subprocess.PIPE, text=True)
    try:
        print(sim.stdout.readline().strip())
        print("idle:", status(sim.pid))
        calls = [request("listaccounts", {"page": 1, "page_size": 100}, "vorn", "vorn"),
                 request("getinfo", {}, "vorn", "vorn")]
        sockets = [None] * args.nodes
        buffers = [b""] * args.nodes
        reconnects = 0
        failures = 0
        started = time.monotonic()
        for _ in range(args.rounds):
            for node in range(args.nodes):
                for call in calls:
                    for attempt in range(2):
                        try:
                            if sockets[node] is None:
                                sockets[node] = socket.create_connection(("127.0.0.1", args.base_port + node))
                                buffers[node] = b""
                            sockets[node].sendall(call)
                            reply, buffers[node] = read_reply(sockets[node], buffers[node])
                            if reply.get("code") != 2000:
                                failures += 1
                            break
                        except OSError:
                            # The simulator closed this idle connection to make room: connect again.
                            if sockets[node] is not None:
                                sockets[node].close()
                            sockets[node] = None
                            reconnects += 1
                    else:
                        failures += 1
        elapsed = time.monotonic() - started
        total = args.rounds * args.nodes * len(calls)
        print(f"{total} calls in {elapsed:.1f} s, {failures} failed, {reconnects} reconnects")
        print("polled, connections open:", status(sim.pid))
        open_connections = sum(1 for s in sockets if s is not None)
        print(f"client holds {open_connections} connections")
        for s in sockets:
            if s is not None:
                s.close()
    finally:
        sim.terminate()
        print("exit status", sim.wait(timeout=30))


if __name__ == "__main__":
    main()
