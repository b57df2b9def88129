// The module's objects make the shared process-state display tick on a Qt
// timer, and free it at unload, before the module's QApplication goes.

#include "forms/TEstProcTimerQt.h"
#include "host/ModuloObjetos.h"
#include "lib/UEstProc.h"
#include "tests/reportqt/QtTestApp.h"

#include <gtest/gtest.h>

namespace {

TEST(ModuloEstProc, ALoadsDisplayRunsOnAQtTimerUntilUnload)
{
    QtTestApp();
    InicializarEstProc(nullptr, 1, nullptr, nullptr, nullptr, nullptr, false);  // a display left by other code
    {
        host::ModuloObjetos objetos;
        InicializarEstProc(nullptr, 5, nullptr, nullptr, nullptr, nullptr, false);
        ASSERT_NE(EstProcActual(), nullptr);
        EXPECT_NE(dynamic_cast<TEstProcTimerQt*>(&EstProcActual()->Timer()), nullptr);
    }
    EXPECT_EQ(EstProcActual(), nullptr);
}

}  // namespace
