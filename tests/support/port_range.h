#pragma once

namespace stakeboard::test {

// The first of `count` consecutive ports that could all be bound on every address just now, below the
// kernel's ephemeral range (from a random start); 0 when a bounded number of tries found none.
int FreePortRange(int count);

// Something on 127.0.0.1 accepts connections at `port`.
bool Accepts(int port);

// A TCP connection to 127.0.0.1:port, or -1.
int ConnectLoopback(int port);

// A TCP connection to 127.0.0.1:port from `source` (any address of 127.0.0.0/8, so that tests can play several
// hosts), or -1.
int ConnectFrom(const char* source, int port);

}  // namespace stakeboard::test
