#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "support/private_network.h"

// The console always listens on 127.0.0.1:6061. These tests start it in a network of their own, so they
// pass while a console (or anything else) holds that port on the machine.
int main(int argc, char** argv) {
    if (const std::string why = stakeboard::test::EnterPrivateNetwork(); !why.empty()) {
        std::fprintf(stderr, "no private network (%s): the tests share the machine's ports\n", why.c_str());
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
