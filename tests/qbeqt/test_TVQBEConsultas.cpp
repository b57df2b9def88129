/*
 * Exercises the store that keeps saved queries as one file per query in a folder named after the
 * form. The tests save criteria and an ordering, then check both the text on disk and the values
 * read back. The fixture's helper creates the name first, because the two save calls write into
 * the query that name stands for. Later tests cover how names are numbered, listed, deleted and
 * renamed, and what a refused rename leaves behind.
 */
#include "qbe/qt/QbeConsultas.h"

#include "TVQBEFixtures.h"

#include "platform/Exception.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

class Consultas : public testing::Test {
protected:
    std::string guardar(const TArCamposList& criterios, const std::vector<std::string>& orden = {})
    {
        const std::string nombre = consultas.Crear();
        consultas.GuardarExpresion(nombre, criterios);
        consultas.GuardarOrdenamiento(nombre, orden);
        return nombre;
    }

    // Declared before the store, so the folder is set up first and outlives it.
    CarpetaConsultas carpeta;
    QbeConsultas consultas{"TFrmNmQolba"};
};

TEST_F(Consultas, CarpetaPorFormularioYSinCarpetaNoHayConsultas)
{
    EXPECT_EQ(consultas.Carpeta(), carpeta.Path() + "/TFrmNmQolba");
    EXPECT_TRUE(consultas.Nombres().empty());
    EXPECT_EQ(consultas.NombreNuevo(), "SQL001");
}

TEST_F(Consultas, GuardarYLeerUnaConsulta)
{
    TArCamposList c = CriteriosEmpleado();
    // Outer blanks are trimmed and the line break inside the list becomes one blank, which keeps
    // every value on a single key line of the file.
    c[0].lStValoCampo = "  > 100 ";
    c[1].lStValoCampo = "in ('A',\r\n'B')";
    const std::string nombre = guardar(c, {"NOM_EMPL - DESC", "COD_EMPL - ASC"});
    EXPECT_EQ(nombre, "SQL001");
    EXPECT_EQ(TempFolder::Read(consultas.Archivo(nombre)),
              "[SQL]\nCOD_EMPL=> 100\nNOM_EMPL=in ('A', 'B')\n[ORDER]\n0=NOM_EMPL - DESC\n1=COD_EMPL - ASC\n");

    // A field the file has no key for comes back empty, date rows included.
    EXPECT_EQ(consultas.LeerExpresion(nombre, CriteriosEmpleado(), "dd/mm/yyyy"),
              (std::vector<std::string>{"> 100", "in ('A', 'B')", ""}));
    EXPECT_EQ(consultas.LeerOrdenamiento(nombre), (std::vector<std::string>{"NOM_EMPL - DESC", "COD_EMPL - ASC"}));
}

TEST_F(Consultas, UnMarcadorDeOtraSesionSeReescribeConElFormatoActual)
{
    TArCamposList c = CriteriosEmpleado();
    c[2].lStValoCampo = "mm/dd/yyyy";
    const std::string nombre = guardar(c);
    // Reading has a side effect: the stored mm/dd/yyyy is recognised as a placeholder, replaced by
    // the trimmed current format and written back to the file.
    EXPECT_EQ(consultas.LeerExpresion(nombre, CriteriosEmpleado(), " yyyy-mm-dd "),
              (std::vector<std::string>{"", "", "yyyy-mm-dd"}));
    EXPECT_NE(TempFolder::Read(consultas.Archivo(nombre)).find("FEC_NACI=yyyy-mm-dd"), std::string::npos);
}

TEST_F(Consultas, UnaFechaConNombreDeMesNoEsMarcador)
{
    TArCamposList c = CriteriosEmpleado();
    c[2].lStValoCampo = "2021/mar/05";
    EXPECT_EQ(consultas.LeerExpresion(guardar(c), CriteriosEmpleado(), "dd/mm/yyyy"),
              (std::vector<std::string>{"", "", "2021/mar/05"}));
}

TEST_F(Consultas, NombresEnOrdenYSoloArchivosVqb)
{
    // Saving first also creates the folder, which the streams below need because they cannot
    // create it themselves.
    guardar({});
    guardar({});
    std::ofstream(consultas.Archivo("abc")) << "";
    std::ofstream(consultas.Carpeta() + "/notas.txt") << "";
    std::filesystem::create_directory(consultas.Carpeta() + "/dir.vqb");
    // The sort ignores case: by byte value "SQL001" would come before "abc". The text file and the
    // directory ending in .vqb are both left out.
    EXPECT_EQ(consultas.Nombres(), (std::vector<std::string>{"abc", "SQL001", "SQL002"}));
}

// The running number is the count plus one; after a deletion that name is
// still taken, so the next free one is used instead of merging into it.
TEST_F(Consultas, UnaConsultaNuevaNuncaSeMezclaConOtra)
{
    TArCamposList c = CriteriosEmpleado();
    c[0].lStValoCampo = "1";
    EXPECT_EQ(guardar(c), "SQL001");
    EXPECT_EQ(guardar(c), "SQL002");
    ASSERT_TRUE(consultas.Borrar("SQL001"));
    c[0].lStValoCampo.clear();
    c[1].lStValoCampo = "ANA";
    EXPECT_EQ(guardar(c), "SQL003");
    // Had the third save landed in SQL002, this second value would read "ANA".
    EXPECT_EQ(consultas.LeerExpresion("SQL002", CriteriosEmpleado(), "")[1], "");

    consultas.Renombrar("SQL002", "Mis activos");
    EXPECT_EQ(guardar({}), "SQL004") << "count + 1 is SQL003, which is taken";
}

TEST_F(Consultas, MasDeDoscientasCincuentaYCincoConsultas)
{
    std::filesystem::create_directories(consultas.Carpeta());
    for (int i = 1; i <= 300; ++i)
        std::ofstream(consultas.Archivo("Q" + std::to_string(i))) << "";
    EXPECT_EQ(consultas.Nombres().size(), 300u);
    // The number comes from how many queries exist, not from the highest SQL name: 300 files
    // called Q1 to Q300 give SQL301.
    EXPECT_EQ(consultas.NombreNuevo(), "SQL301");
}

TEST_F(Consultas, BorrarYRenombrar)
{
    const std::string nombre = guardar({}, {"A - ASC"});
    EXPECT_FALSE(consultas.Borrar("NoExiste"));
    consultas.Renombrar(nombre, "  Activos  ");
    EXPECT_EQ(consultas.Nombres(), std::vector<std::string>{"Activos"});
    EXPECT_EQ(consultas.LeerOrdenamiento("Activos"), std::vector<std::string>{"A - ASC"});

    // One query is left, so the count plus one names this one SQL002, the name the next rename
    // collides with.
    guardar({});
    EXPECT_THROW(consultas.Renombrar("Activos", "SQL002"), plat::EInOutError) << "name in use";
    EXPECT_THROW(consultas.Renombrar("Activos", "   "), plat::EInOutError);
    EXPECT_THROW(consultas.Renombrar("Activos", "../fuera"), plat::EInOutError);
    EXPECT_THROW(consultas.Renombrar("NoExiste", "Otro"), plat::EInOutError);
    // The four refused renames changed nothing on disk.
    EXPECT_EQ(consultas.Nombres(), (std::vector<std::string>{"Activos", "SQL002"}));
}

}  // namespace
