#include <gtest/gtest.h>

#include "wallet_fixture.h"
