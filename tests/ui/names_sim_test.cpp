#include <gtest/gtest.h>

#include "sim_test_support.h"
#include "wallet_fixture.h"
