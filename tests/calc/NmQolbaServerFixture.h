#pragma once
// The calculation data module's server tests: the general library's server
// fixture with a larger company (24 contracts, two months of payroll).

#include "tests/lib/GnLibreServerFixture.h"

namespace qolbatest {

using gnlibtest::Motor;
using gnlibtest::NombreMotor;

class NmQolbaServerTest : public gnlibtest::GnLibreServerTest {
protected:
    NmQolbaServerTest()
    {
        seedContracts = 24;
        seedMonths = 2;
    }
};

}  // namespace qolbatest
