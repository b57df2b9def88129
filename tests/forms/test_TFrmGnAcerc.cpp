/*
 * Checks the About window together with the helpers that read the workstation's memory and disk
 * and put them into text. The helpers are tested on fixed input. The window is then pointed at a
 * small memory file written by the fixture, filled through PGn_Acercade and shown, so that its
 * memory labels have known values. The free disk space depends on the machine, so only the form of
 * its text is checked.
 */
#include "forms/TFrmGnAcerc.h"

#include "forms/EstadoEstacion.h"
#include "forms/VersionModulo.h"
#include "tests/reportqt/QtTestApp.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include <unistd.h>
#include <sstream>
#include <string>

namespace {

TEST(EstadoEstacion, MemoryLoadFromMeminfo)
{
    struct Caso {
        const char* nombre;
        const char* texto;
        uint64_t total;
        int carga;
    };
    // The load is the share of the total that is not available. With MemAvailable: (16000000 -
    // 4000000) / 16000000 = 75 %. Without it, free, buffers and cached are added up: 100 + 50 +
    // 250 = 400 of 1000 leaves 60 %. An empty text gives 0 and 0, with no division by the missing
    // total.
    const Caso casos[] = {
        {"Available", "MemTotal:       16000000 kB\nMemFree:  1000000 kB\nMemAvailable:   4000000 kB\n", 16000000, 75},
        {"OldKernelWithoutAvailable",
         "MemTotal: 1000 kB\nMemFree: 100 kB\nBuffers: 50 kB\nCached: 250 kB\n", 1000, 60},
        {"Unreadable", "", 0, 0},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        std::istringstream texto(caso.texto);
        const EstadoMemoria m = LeerMemInfo(texto);
        EXPECT_EQ(m.TotalKb, caso.total);
        EXPECT_EQ(m.Carga, caso.carga);
    }
    EXPECT_GT(LeerMemoria().TotalKb, 0u) << "this machine's /proc/meminfo";
}

TEST(EstadoEstacion, TextsUseTheSessionsGroupingAndUnits)
{
    EXPECT_EQ(TextoMemoriaTotal(16384000), "16.384.000 KB");
    EXPECT_EQ(TextoMemoriaTotal(0), "0 KB");
    EXPECT_EQ(TextoCargaMemoria(37), "37 %");
    EXPECT_EQ(TextoDiscoLibre(1024), "1.024 MB libres");
    // A path that does not exist counts as no free space and raises nothing.
    EXPECT_EQ(DiscoLibreMb("/no/existe/h26"), 0u);
}

TEST(TFrmGnAcerc, TitleKeepsThePartAfterTheLastDash)
{
    // Only the last dash counts, and the rest is trimmed. A text without a dash is kept whole, and
    // one that ends in a dash gives an empty title.
    EXPECT_EQ(TFrmGnAcerc::TituloSinPrefijo("Nómina - Reportes - Nivel de Endeudamiento "), "Nivel de Endeudamiento");
    EXPECT_EQ(TFrmGnAcerc::TituloSinPrefijo("  Sin guion "), "Sin guion");
    EXPECT_EQ(TFrmGnAcerc::TituloSinPrefijo("Termina-"), "");
}

class TFrmGnAcercTest : public ::testing::Test {
protected:
    TFrmGnAcercTest()
    {
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before the window reads it. It gives a load of (8192000 - 2048000) / 8192000 = 75 %.
        std::ofstream(meminfo) << "MemTotal: 8192000 kB\nMemAvailable: 2048000 kB\n";
        frm.RutaMemInfo = meminfo;
    }
    ~TFrmGnAcercTest() override { std::remove(meminfo.c_str()); }

    std::string texto(const char* nombre) const { return frm.findChild<QLabel*>(nombre)->text().toStdString(); }

    QApplication& app = QtTestApp();  // before any widget
    // One file per test process: ctest runs the tests of this fixture at once.
    std::string meminfo = ::testing::TempDir() + "meminfo-" + std::to_string(::getpid());
    // Declared after app and meminfo, because members are built in that order and the window needs
    // the application.
    TFrmGnAcerc frm;
};

TEST_F(TFrmGnAcercTest, ShowsWhatIsRunningAndTheWorkstationState)
{
    // The arguments after the file name are the client's date and version, then the server's.
    frm.PGn_Acercade("Varuno - NmQolba", "CNmQolba.dll", "2024-02-01", "14.0.3", "2024-01-15", "14.0.1");
    frm.show();
    EXPECT_EQ(frm.windowTitle().toStdString(), "Acerca de Varuno HCM");
    EXPECT_TRUE(frm.isModal());
    EXPECT_EQ(texto("LblCaption"), "NmQolba");
    EXPECT_EQ(texto("lblArchivo"), "CNmQolba.dll");
    EXPECT_EQ(texto("LblFechaCliente"), "2024-02-01");
    EXPECT_EQ(texto("nVersionCliente"), "14.0.3");
    EXPECT_EQ(texto("LblFechaServidor"), "2024-01-15");
    EXPECT_EQ(texto("nVersionServidor"), "14.0.1");
    EXPECT_EQ(texto("LblMemoriaTotal"), "8.192.000 KB");
    EXPECT_EQ(texto("LblMemoriaUsada"), "75 %");
    EXPECT_NE(texto("lblLibre").find(" MB libres"), std::string::npos);
    EXPECT_NE(texto("LblVersionModulo").find(VARUNO_VERSION_MODULO), std::string::npos);
}

TEST_F(TFrmGnAcercTest, WithoutFileNameShowsTheModulesOwnPathInLowerCase)
{
    frm.PGn_Acercade("Varuno - NmQolba", "", "", "", "", "");
    frm.show();
    // Without a file name the caption stays empty too, although the title has a part after its
    // dash.
    EXPECT_EQ(texto("LblCaption"), "");
    EXPECT_EQ(texto("lblArchivo"), TFrmGnAcerc::RutaModulo());
    EXPECT_NE(texto("lblArchivo").find("test_forms"), std::string::npos) << "the forms are linked into the test";
}

TEST_F(TFrmGnAcercTest, CloseButtonEndsTheModalWindow)
{
    frm.PGn_Acercade("X", "x.so", "", "", "", "");
    // Set before exec, which blocks until the button ends the dialog.
    QTimer::singleShot(0, [this] { frm.findChild<QPushButton*>("OkButton")->click(); });
    EXPECT_EQ(frm.exec(), QDialog::Accepted);
    EXPECT_EQ(frm.findChild<QPushButton*>("OkButton")->text().toStdString(), "&Cerrar");
}

}  // namespace
