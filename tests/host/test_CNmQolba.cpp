/*
 * Drives the module through its exported functions and checks what a host would see: server
 * identity strings, allocated strings, the session kept by a load, and the size limits of the main
 * form. State is read back with ValorModulo, so a test changes the module through one export and
 * observes it through another. The module stays open for the whole program, and its session would
 * pass from test to test; the CNmQolbaTest fixture therefore unloads after each one. Strings in
 * the plain form carry a byte count before their text and go back to the module to be freed. The
 * CambioTamanoTest cases call the size arithmetic directly, without the module.
 */
#include "tests/host/ModuloPrueba.h"

#include "host/CambioTamano.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// A plain-form string made with the module's own allocation pair.
struct BStr {
    // The length goes as a count of UTF-16 units, because a string_view need not end in a zero and
    // may hold zeros inside.
    explicit BStr(std::u16string_view texto)
        : valor(Exportada<TVLuAllocString>("VLuAllocString")(texto.data(), static_cast<uint32_t>(texto.size())))
    {
    }
    ~BStr() { Exportada<TVLuFreeString>("VLuFreeString")(valor); }
    BStr(const BStr&) = delete;
    BStr& operator=(const BStr&) = delete;
    char16_t* valor;
};

// The count sits in the four bytes just before the first character and is in bytes, not
// characters. The pointer must not be null. memcpy reads it without assuming alignment.
uint32_t bytesDelPrefijo(const char16_t* texto)
{
    uint32_t bytes = 0;
    std::memcpy(&bytes, reinterpret_cast<const unsigned char*>(texto) - sizeof bytes, sizeof bytes);
    return bytes;
}

// Loads with a fixed session, so tests vary only the criteria or the version. The default version
// text is split at the semicolon: 14.0.3 ends up in gStVersionCliente and 01/05/2024 in
// gStFechaCliente.
uintptr_t cargarW(const char16_t* criterios = u"", const char16_t* version = u"14.0.3;01/05/2024")
{
    return Exportada<TVLuLoadDll>("VLuLoadDllW")(7, u"DCOM", u"NMQOLBA", u"srv01", u"DEMO", u"secreto", u"1DSSN",
                                                criterios, version);
}

void descargar()
{
    Exportada<TVLuUnLoadDll>("VLuUnLoadDll")();
}

// Each test leaves the module unloaded.
class CNmQolbaTest : public ModuloTest {
protected:
    // GoogleTest runs TearDown even when SetUp failed on an assertion, so the module is checked
    // again; otherwise a missing library would add a second failure from Exportada.
    void TearDown() override
    {
        if (ModuloPrueba())
            descargar();
    }
};

struct CasoServidor {
    const char* plana;
    const char* ancha;
    std::u16string esperado;
};

class CNmQolbaServidorTest : public ModuloTest {};

TEST_F(CNmQolbaServidorTest, AmbasFormasDanLaIdentidadDelServidorAlternativo)
{
    const std::vector<CasoServidor> casos = {
        {"getServerGuidNet", "getServerGuidNetW", u"{E08B1990-27C0-4E0C-9BE5-1BF0B65ED5AC}"},
        {"getServerNameNet", "getServerNameNetW", u"VNmQolbaBD.VNmQolba"},
        {"getServerPublicT", "getServerPublicTW", u"7c40d93a58f2b617"},
    };
    for (const CasoServidor& caso : casos) {
        SCOPED_TRACE(caso.plana);
        char16_t* plana = Exportada<TGetServerText>(caso.plana)();
        // This has to stop the test: the next line reads memory before the pointer.
        ASSERT_NE(plana, nullptr);
        // Two bytes per character: the 19 characters of VNmQolbaBD.VNmQolba give a prefix of 38.
        EXPECT_EQ(bytesDelPrefijo(plana), caso.esperado.size() * 2);
        EXPECT_EQ(TomarBStr(plana), caso.esperado);

        // The wide form hands out a pointer through its argument, and the text is compared as
        // zero-terminated. Unlike the plain result, it is not freed here.
        const char16_t* ancha = nullptr;
        Exportada<TGetServerTextW>(caso.ancha)(&ancha);
        ASSERT_NE(ancha, nullptr);
        EXPECT_EQ(std::u16string(ancha), caso.esperado);
        Exportada<TGetServerTextW>(caso.ancha)(nullptr);  // no place to store: nothing happens
    }
}

class CNmQolbaCadenasTest : public ModuloTest {};

TEST_F(CNmQolbaCadenasTest, ElParDeAsignacionGuardaLongitudYCero)
{
    // The explicit 3 matters: built from the literal alone, the view would stop at the inner zero
    // and hold one character. Three units make the 6 bytes expected below.
    BStr texto(std::u16string_view(u"a\0b", 3));
    ASSERT_NE(texto.valor, nullptr);
    EXPECT_EQ(bytesDelPrefijo(texto.valor), 6u);
    EXPECT_EQ(texto.valor[1], u'\0');
    EXPECT_EQ(texto.valor[2], u'b');
    // The terminator comes after the counted text and is not part of the 6 bytes.
    EXPECT_EQ(texto.valor[3], u'\0');

    // A null source with a length reserves room for that many characters, here 2 units or 4 bytes.
    char16_t* ceros = Exportada<TVLuAllocString>("VLuAllocString")(nullptr, 2);
    ASSERT_NE(ceros, nullptr);
    EXPECT_EQ(bytesDelPrefijo(ceros), 4u);
    EXPECT_EQ(ceros[0], u'\0');
    Exportada<TVLuFreeString>("VLuFreeString")(ceros);
    Exportada<TVLuFreeString>("VLuFreeString")(nullptr);
}

TEST_F(CNmQolbaTest, LaCargaAnchaGuardaLaSesionYDaLaVentana)
{
    // The quoted piece is missing from the expected gLstParametros, while the two bare words are
    // kept, each followed by a line break.
    const uintptr_t ventana = cargarW(u"INFO_DEPUR \"AND COD_EMPL = 1\" TEST_WEB_REPORT");
    EXPECT_NE(ventana, 0u);
    const std::vector<std::pair<const char16_t*, std::u16string>> esperados = {
        {u"gStProtocol", u"DCOM"},
        {u"gStAliasConn", u"NMQOLBA"},
        {u"gStParSrv", u"srv01"},
        {u"gStCodUsua", u"DEMO"},
        {u"gStPassUsua", u"secreto"},
        {u"gStParEmpr", u"1DSSN"},
        {u"gLstParametros", u"INFO_DEPUR\nTEST_WEB_REPORT\n"},
        {u"gStVersionCliente", u"14.0.3"},
        {u"gStFechaCliente", u"01/05/2024"},
        {u"gStServerGUID", u"{F8260AC9-B971-48EC-A8DB-A509B461F20E}"},
        {u"gStServerName", u"VNmQolba.VNmQolbaDmr"},
        {u"gStServerGUIDNet", u"{E08B1990-27C0-4E0C-9BE5-1BF0B65ED5AC}"},
        {u"gStServerNameNet", u"VNmQolbaBD.VNmQolba"},
        {u"gStPublicKeyToken", u"7c40d93a58f2b617"},
        {u"gSmCodEmpr", u"0"},  // set by the form's login, not by the load
        {u"gBoAuditor", u"False"},
        {u"NoExiste", u"<nulo>"},
    };
    for (const auto& [nombre, valor] : esperados) {
        SCOPED_TRACE(std::string(nombre, nombre + std::char_traits<char16_t>::length(nombre)));
        EXPECT_EQ(ValorModulo(nombre), valor);
    }
}

TEST_F(CNmQolbaTest, LaCargaPlanaLeeCadenasConLongitud)
{
    // The plain form reads the stored length: a zero inside stays part of the text.
    BStr protocolo(u"HTTP"), alias(u"ALIAS"), servidor(u"host:8211"), usuario(std::u16string_view(u"U\0X", 3)),
        clave(u"c"), empresa(u"2A"), version(u"15.1");
    // The criteria are null here, not empty, and the version has no semicolon. The list is then
    // absent, but the client date exists as an empty text.
    const uintptr_t ventana = Exportada<TVLuLoadDll>("VLuLoadDll")(
        0, protocolo.valor, alias.valor, servidor.valor, usuario.valor, clave.valor, empresa.valor, nullptr,
        version.valor);
    EXPECT_NE(ventana, 0u);
    EXPECT_EQ(ValorModulo(u"gStProtocol"), u"HTTP");
    EXPECT_EQ(ValorModulo(u"gStParSrv"), u"host:8211");
    EXPECT_EQ(ValorModulo(u"gStCodUsua").size(), 3u);
    EXPECT_EQ(ValorModulo(u"gLstParametros"), u"<nulo>");  // no criteria: no list
    EXPECT_EQ(ValorModulo(u"gStVersionCliente"), u"15.1");
    EXPECT_EQ(ValorModulo(u"gStFechaCliente"), u"");
}

TEST_F(CNmQolbaTest, LaDescargaLimpiaYUnaSegundaNoHaceNada)
{
    descargar();  // without a load
    cargarW();
    descargar();
    EXPECT_EQ(ValorModulo(u"gStCodUsua"), u"");
    EXPECT_EQ(ValorModulo(u"gStServerGUID"), u"");
    // After the unload the session texts are empty, whereas a property of the form gives no value
    // at all, since the form is gone.
    EXPECT_EQ(ValorModulo(u"FrmNmQolba.maximumHeight"), u"<nulo>");
    descargar();
    EXPECT_NE(cargarW(), 0u);  // the module loads again after an unload
}

TEST_F(CNmQolbaTest, UnaSegundaCargaReemplazaLaPrimera)
{
    cargarW(u"INFO_DEPUR");
    // Criteria made only of blanks count as none, so the list left by the first load must
    // disappear instead of surviving the second.
    EXPECT_NE(cargarW(u"  "), 0u);
    EXPECT_EQ(ValorModulo(u"gLstParametros"), u"<nulo>");
}

TEST_F(CNmQolbaTest, LosCambiosDeTamanoLimitanLaFormaPrincipal)
{
    Exportada<TCambiarTamano>("CambiarTamano")(600, 800);  // no form yet: nothing happens
    cargarW();
    Exportada<TCambiarTamano>("CambiarTamano")(600, 800);
    // The limits are smaller than the size received: 600 - 18 = 582 high and 800 - 2 = 798 wide.
    EXPECT_EQ(ValorModulo(u"FrmNmQolba.maximumHeight"), u"582");
    EXPECT_EQ(ValorModulo(u"FrmNmQolba.maximumWidth"), u"798");

    // Only the height moves, 418 - 18 = 400; the width keeps its earlier limit.
    Exportada<TCambiarAltura>("CambiarAltura")(418);
    EXPECT_EQ(ValorModulo(u"FrmNmQolba.maximumHeight"), u"400");
    EXPECT_EQ(ValorModulo(u"FrmNmQolba.maximumWidth"), u"798");

    // The text form accepts surrounding blanks and a plus sign: 318 - 18 and 302 - 2 both give
    // 300.
    Exportada<TCambiarTamanoW>("CambiarTamanoW")(u" 318 ", u"+302");
    EXPECT_EQ(ValorModulo(u"FrmNmQolba.maximumHeight"), u"300");
    EXPECT_EQ(ValorModulo(u"FrmNmQolba.maximumWidth"), u"300");

    // The valid height must not be applied on its own: 100 would leave 82, but the check below
    // still finds 300.
    Exportada<TCambiarTamanoW>("CambiarTamanoW")(u"100", u"abc");  // not both integers: nothing changes
    Exportada<TCambiarTamanoW>("CambiarTamanoW")(nullptr, u"100");
    EXPECT_EQ(ValorModulo(u"FrmNmQolba.maximumHeight"), u"300");
}

struct CasoEntero {
    const char* nombre;
    std::u16string texto;
    // nullopt means the text is refused, which keeps a refusal apart from a valid 0.
    std::optional<int32_t> esperado;
};

TEST(CambioTamanoTest, EnteroDecimal)
{
    // The limits are those of int32_t: 2147483647 passes and one more is refused. Leading zeros do
    // not count against the length, so eleven digits can still give 1.
    const std::vector<CasoEntero> casos = {
        {"Simple", u"600", 600},
        {"ConBlancos", u"\t 600 ", 600},
        {"Negativo", u"-5", -5},
        {"ConSignoMas", u"+5", 5},
        {"Vacio", u"", std::nullopt},
        {"SoloSigno", u"-", std::nullopt},
        {"ConLetras", u"60a", std::nullopt},
        {"Decimal", u"60.5", std::nullopt},
        {"EspacioInterno", u"6 0", std::nullopt},
        {"Maximo", u"2147483647", INT32_MAX},
        {"Minimo", u"-2147483648", INT32_MIN},
        {"Desborde", u"2147483648", std::nullopt},
        {"CerosALaIzquierda", u"00000000001", 1},
        {"MuyLargo", u"99999999999999999999", std::nullopt},
    };
    for (const CasoEntero& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        EXPECT_EQ(host::EnteroDecimal(caso.texto), caso.esperado);
    }
}

TEST(CambioTamanoTest, LimitesSeAcotanAlRangoDeUnWidget)
{
    EXPECT_EQ(host::AltoMaximo(600), 582);
    EXPECT_EQ(host::AnchoMaximo(800), 798);
    // 10 - 18 would be -8, which is raised to 0. INT32_MIN is the harder case, as the same
    // subtraction does not fit in 32 bits.
    EXPECT_EQ(host::AltoMaximo(10), 0);
    EXPECT_EQ(host::AltoMaximo(INT32_MIN), 0);
    EXPECT_EQ(host::AnchoMaximo(INT32_MAX), host::kTamanoMaximoWidget);
}

}  // namespace
