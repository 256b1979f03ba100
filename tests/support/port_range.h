#pragma once

namespace stakeboard::test {

// The first of `count` consecutive ports on 127.0.0.1, below the ephemeral range, that are free now
// (for the simulated network's nodes); 0 when none was found.
int FreePortRange(int count);

// Something on 127.0.0.1 accepts connections at `port`.
bool Accepts(int port);

}  // namespace stakeboard::test
