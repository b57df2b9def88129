/*
 * Gives the notes tests two ways into one database: SQL run directly on db, and a TNotasDatos that
 * works through a server connection. A test usually plants rows with the insert helpers, acts
 * through the module from NuevasNotas, then checks the tables with Cuenta or Numeros. The defaults
 * of NotaDirecta agree with that module's user and form, so a note inserted without changes
 * belongs to both.
 */
#pragma once
// The notes' server tests: the general library's seeded server, with
// helpers to write notes and files straight into the database (as other
// users would have saved them) and a notes data module of user DEMO on the
// form "FrmPrueba".

#include "notes/TNotasDatos.h"
#include "tests/lib/GnLibreServerFixture.h"

#include <memory>
#include <string>
#include <vector>

namespace notastest {

using gnlibtest::Motor;
using gnlibtest::NombreMotor;

struct NotaDirecta {
    std::string forma = "FrmPrueba";
    int32_t numero = 1;
    std::string usuario = "DEMO";
    std::string tipo = "U";
    std::string campo = "";  // empty: form-level
    std::string llave = "";
    std::string tema = "Tema";
};

class NotasServerTest : public gnlibtest::GnLibreServerTest {
protected:
    // Uses the fixture's connection unless another is given. The texts file is placed in the
    // test's own folder, so tests do not share it.
    std::unique_ptr<TNotasDatos> NuevasNotas(data::SDCOMConnection* c = nullptr)
    {
        auto n = std::make_unique<TNotasDatos>(c ? c : conexion.get());
        n->FUsuario = "DEMO";
        n->FNombreForma = "FrmPrueba";
        n->FTituloForma = "Forma de prueba";
        n->ArchivoConfiguracion = folder + "/Textos.ini";
        return n;
    }

    // An empty field or key is stored as NULL, not as an empty string. The one user given fills
    // the author, the alert's user and the audit column alike.
    void InsertarNota(const NotaDirecta& n)
    {
        db->Execute("INSERT INTO GN_NOTAS (FOR_NOTA, RMT_NOTA, USU_NOTA, USU_ALTE, TIP_ALER, CAM_NOTA, CON_CAMP, "
                    "TEM_NOTA, ALE_NOTA, ACT_USUA, ACT_ESTA) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 'N', ?, 'A')",
                    {plat::Variant(n.forma), plat::Variant(n.numero), plat::Variant(n.usuario),
                     plat::Variant(n.usuario), plat::Variant(n.tipo),
                     n.campo.empty() ? plat::Variant::Null() : plat::Variant(n.campo),
                     n.llave.empty() ? plat::Variant::Null() : plat::Variant(n.llave), plat::Variant(n.tema),
                     plat::Variant(n.usuario)});
    }

    // Adds only the file's row; form and number have to match those of a note for the file to
    // belong to it.
    void InsertarArchivo(const std::string& forma, int32_t numero, const std::string& ruta,
                         const std::string& descripcion)
    {
        db->Execute("INSERT INTO GN_NFILE (FOR_NOTA, RMT_NOTA, RUT_FILE, DES_FILE, ACT_USUA, ACT_ESTA) "
                    "VALUES (?, ?, ?, ?, 'DEMO', 'A')",
                    {plat::Variant(forma), plat::Variant(numero), plat::Variant(ruta), plat::Variant(descripcion)});
    }

    int64_t Cuenta(const std::string& sql) { return db->QueryValue(sql).AsInt64(); }

    // QueryValue returns a single value, so the numbers are fetched one query at a time by offset,
    // in ascending order: notes 1, 3 and 4 are read at offsets 0, 1 and 2.
    std::vector<int32_t> Numeros(const std::string& forma = "FrmPrueba")
    {
        std::vector<int32_t> numeros;
        const int64_t n = db->QueryValue("SELECT COUNT(*) FROM GN_NOTAS WHERE FOR_NOTA = ?", {plat::Variant(forma)}).AsInt64();
        for (int64_t i = 1; i <= n; ++i)
            numeros.push_back(db->QueryValue("SELECT RMT_NOTA FROM GN_NOTAS WHERE FOR_NOTA = ? ORDER BY RMT_NOTA "
                                             "LIMIT 1 OFFSET " + std::to_string(i - 1),
                                             {plat::Variant(forma)})
                                  .AsInteger());
        return numeros;
    }
};

}  // namespace notastest
