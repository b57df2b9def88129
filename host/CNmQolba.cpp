// The module's exports (host/CNmQolba.h). The module's state between load
// and unload lives here: its objects, its own QApplication when the host
// had none, and the main form the resize exports reach.

#include "host/CNmQolba.h"

#include "host/CambioTamano.h"
#include "host/IdiomaModulo.h"
#include "host/ModuloObjetos.h"
#include "lib/VariablesSesion.h"
#include "platform/StrUtils.h"
#include "platform/WideString.h"
#include "server/EmbeddedServer.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace {

using lib::VariablesSesion;

// Members are destroyed in reverse order of declaration, so the objects go before the translations
// and the application goes last. VLuUnLoadDll follows the same order by hand; keep both in step
// when a member is added.
struct EstadoModulo {
    std::unique_ptr<QApplication> aplicacion;  // only when the host had none
    std::unique_ptr<host::IdiomaModulo> idioma;
    std::unique_ptr<host::ModuloObjetos> objetos;
    // Only watches the form: Qt sets it to null when the widget is destroyed, so the resize and
    // query exports find null instead of a dangling pointer.
    QPointer<QWidget> formaPrincipal;
};

EstadoModulo& estado()
{
    static EstadoModulo e;
    return e;
}

// An application the host already has is left alone and `aplicacion` stays empty, which is why the
// resets at unload never destroy the host's.
void asegurarAplicacion()
{
    if (QApplication::instance())
        return;
    // QApplication keeps references to argc and argv for as long as it lives, so they are static
    // and not locals of this call.
    static int argc = 1;
    static char nombre[] = "CNmQolba";
    static char* argv[] = {nombre, nullptr};
    estado().aplicacion = std::make_unique<QApplication>(argc, argv);
}

// Common body of both load exports, reached once the texts have been converted.
uintptr_t cargar(const VariablesSesion::ArgumentosCarga& argumentos)
{
    // Unloading first turns a second load into a reload: the old form and translators are gone
    // before new ones are made.
    VLuUnLoadDll();
    VariablesSesion& sesion = VariablesSesion::Modulo();
    sesion.Cargar(argumentos);
    server::RegisterEmbeddedServer();
    EstadoModulo& e = estado();
    try {
        asegurarAplicacion();
        e.idioma = std::make_unique<host::IdiomaModulo>();
        e.objetos = std::make_unique<host::ModuloObjetos>();
    } catch (...) {
        // `objetos` needs no reset here: if its constructor throws, the assignment never happens
        // and it is still empty after the unload above. The translations go before the
        // application, and the rethrow hands the original exception to the host.
        sesion.Limpiar();
        e.idioma.reset();
        e.aplicacion.reset();
        throw;
    }
    e.formaPrincipal = &e.objetos->FrmNmQolba();
    // winId() makes Qt create the native window if the form has none yet, so the host gets a
    // usable handle even before the form is shown.
    return static_cast<uintptr_t>(e.formaPrincipal->winId());
}

std::string desdeBStr(const char16_t* texto)
{
    return plat::BStrToUtf8(texto);
}

// The null test is needed because a u16string_view cannot be built from a null pointer. The view
// ends at the first zero unit.
std::string desdeW(const char16_t* texto)
{
    return texto ? plat::Utf16ToUtf8(std::u16string_view(texto)) : std::string();
}

// The order of the braces must match the fields of ArgumentosCarga: all eight values come out of
// the same converter, so the compiler would not notice two of them swapped.
template <class Convertir>
VariablesSesion::ArgumentosCarga argumentosCarga(Convertir convertir, const char16_t* protocolo, const char16_t* alias,
                                                 const char16_t* servidor, const char16_t* usuario,
                                                 const char16_t* clave, const char16_t* empresa,
                                                 const char16_t* criterios, const char16_t* versionFecha)
{
    return {convertir(protocolo), convertir(alias),   convertir(servidor),  convertir(usuario),
            convertir(clave),     convertir(empresa), convertir(criterios), convertir(versionFecha)};
}

// An empty `ancho` leaves the maximum width as it was. With a form present, 600 by 800 gives
// maximums of 582 and 798.
void limitar(int32_t alto, std::optional<int32_t> ancho)
{
    QWidget* forma = estado().formaPrincipal;
    if (!forma)
        return;
    forma->setMaximumHeight(host::AltoMaximo(alto));
    if (ancho)
        forma->setMaximumWidth(host::AnchoMaximo(*ancho));
}

// The W form's constants; the static_asserts keep them equal to the session's.
constexpr char16_t kServerGUIDNetW[] = u"{E08B1990-27C0-4E0C-9BE5-1BF0B65ED5AC}";
constexpr char16_t kServerNameNetW[] = u"VNmQolbaBD.VNmQolba";
constexpr char16_t kPublicKeyTokenW[] = u"7c40d93a58f2b617";

// Compares unit by unit at compile time, which holds for ASCII texts only. The arrays reach it as
// views that stop before the closing zero, so that zero does not count in the length.
constexpr bool mismoTexto(std::u16string_view ancho, std::string_view ascii)
{
    if (ancho.size() != ascii.size())
        return false;
    for (std::size_t i = 0; i < ascii.size(); ++i)
        if (ancho[i] != static_cast<char16_t>(ascii[i]))
            return false;
    return true;
}
static_assert(mismoTexto(kServerGUIDNetW, VariablesSesion::kServerGUIDNet));
static_assert(mismoTexto(kServerNameNetW, VariablesSesion::kServerNameNet));
static_assert(mismoTexto(kPublicKeyTokenW, VariablesSesion::kPublicKeyToken));

using Consulta = std::optional<std::string> (*)();

// Every session value by name, for VLuConsultarModulo.
template <auto Campo>
std::optional<std::string> valor()
{
    // The member pointer is a template argument, so each field gets its own plain function that
    // fits Consulta. bool has to be singled out before the last branch, where to_string would
    // write it as 1 or 0.
    const auto& v = VariablesSesion::Modulo().*Campo;
    if constexpr (std::is_same_v<std::decay_t<decltype(v)>, std::string>)
        return v;
    else if constexpr (std::is_same_v<std::decay_t<decltype(v)>, bool>)
        return std::string(v ? "True" : "False");
    else
        return std::to_string(v);
}

// A missing list gives no value, while an empty list gives an empty text. Entries A and B give
// "A\nB\n".
std::optional<std::string> parametros()
{
    const auto& lista = VariablesSesion::Modulo().gLstParametros;
    if (!lista)
        return std::nullopt;
    std::string texto;
    for (const std::string& entrada : *lista)
        texto += entrada + "\n";
    return texto;
}

template <int (QWidget::*Medida)() const>
std::optional<std::string> medidaForma()
{
    const QWidget* forma = estado().formaPrincipal;
    return forma ? std::optional<std::string>(std::to_string((forma->*Medida)())) : std::nullopt;
}

const std::map<std::string, Consulta, std::less<>>& consultas()
{
    using S = VariablesSesion;
    // Names are matched exactly, case included. The table holds functions, not values, so each
    // query reads the session or the form as it is at that moment.
    static const std::map<std::string, Consulta, std::less<>> tabla = {
        {"gStProtocol", valor<&S::gStProtocol>},
        {"gStAliasConn", valor<&S::gStAliasConn>},
        {"gStParSrv", valor<&S::gStParSrv>},
        {"gStCodUsua", valor<&S::gStCodUsua>},
        {"gStPassUsua", valor<&S::gStPassUsua>},
        {"gStParEmpr", valor<&S::gStParEmpr>},
        {"gLstParametros", parametros},
        {"gStVersionCliente", valor<&S::gStVersionCliente>},
        {"gStFechaCliente", valor<&S::gStFechaCliente>},
        {"gStServerGUID", valor<&S::gStServerGUID>},
        {"gStServerName", valor<&S::gStServerName>},
        {"gStServerGUIDNet", valor<&S::gStServerGUIDNet>},
        {"gStServerNameNet", valor<&S::gStServerNameNet>},
        {"gStPublicKeyToken", valor<&S::gStPublicKeyToken>},
        {"gStNomProg", valor<&S::gStNomProg>},
        {"gStUsuarioRed", valor<&S::gStUsuarioRed>},
        {"gStCodEmpr", valor<&S::gStCodEmpr>},
        {"gStCodEmprIni", valor<&S::gStCodEmprIni>},
        {"gSmCodEmpr", valor<&S::gSmCodEmpr>},
        {"gStTipoUsua", valor<&S::gStTipoUsua>},
        {"gStDirIP", valor<&S::gStDirIP>},
        {"gInSessionId", valor<&S::gInSessionId>},
        {"gStMotor", valor<&S::gStMotor>},
        {"gBoAuditor", valor<&S::gBoAuditor>},
        {"FrmNmQolba.maximumHeight", medidaForma<&QWidget::maximumHeight>},
        {"FrmNmQolba.maximumWidth", medidaForma<&QWidget::maximumWidth>},
    };
    return tabla;
}

}  // namespace

extern "C" {

uintptr_t VLuLoadDll(int32_t, const char16_t* protocolo, const char16_t* alias, const char16_t* servidor,
                     const char16_t* usuario, const char16_t* clave, const char16_t* empresa,
                     const char16_t* criterios, const char16_t* versionFecha)
{
    return cargar(argumentosCarga(desdeBStr, protocolo, alias, servidor, usuario, clave, empresa, criterios,
                                  versionFecha));
}

uintptr_t VLuLoadDllW(int32_t, const char16_t* protocolo, const char16_t* alias, const char16_t* servidor,
                      const char16_t* usuario, const char16_t* clave, const char16_t* empresa,
                      const char16_t* criterios, const char16_t* versionFecha)
{
    return cargar(argumentosCarga(desdeW, protocolo, alias, servidor, usuario, clave, empresa, criterios,
                                  versionFecha));
}

void VLuUnLoadDll()
{
    EstadoModulo& e = estado();
    // Cleared first, so nothing reaches the form through this pointer while the objects are being
    // destroyed.
    e.formaPrincipal = nullptr;
    // Widgets must be destroyed while a QApplication still exists, so this comes before the
    // application's reset. The session is cleared only afterwards.
    e.objetos.reset();
    VariablesSesion::Modulo().Limpiar();
    // Its destructor removes the translators from the application and restores the previous
    // default locale, so it has to run before the application goes.
    e.idioma.reset();
    e.aplicacion.reset();
}

char16_t* getServerGuidNet()
{
    return plat::SysAllocString(kServerGUIDNetW);
}

char16_t* getServerNameNet()
{
    return plat::SysAllocString(kServerNameNetW);
}

char16_t* getServerPublicT()
{
    return plat::SysAllocString(kPublicKeyTokenW);
}

void getServerGuidNetW(const char16_t** valor)
{
    // A null destination is ignored. The pointer handed out is to a constant, so it must not go to
    // VLuFreeString.
    if (valor)
        *valor = kServerGUIDNetW;
}

void getServerNameNetW(const char16_t** valor)
{
    if (valor)
        *valor = kServerNameNetW;
}

void getServerPublicTW(const char16_t** valor)
{
    if (valor)
        *valor = kPublicKeyTokenW;
}

void CambiarAltura(int32_t Alto)
{
    limitar(Alto, std::nullopt);
}

void CambiarTamano(int32_t Alto, int32_t Ancho)
{
    limitar(Alto, Ancho);
}

void CambiarTamanoW(const char16_t* Alto, const char16_t* Ancho)
{
    const auto alto = host::EnteroDecimal(Alto ? std::u16string_view(Alto) : std::u16string_view());
    const auto ancho = host::EnteroDecimal(Ancho ? std::u16string_view(Ancho) : std::u16string_view());
    // Both texts must be valid before either limit changes: "600" with "abc" leaves the height
    // alone too.
    if (alto && ancho)
        limitar(*alto, *ancho);
}

char16_t* VLuAllocString(const char16_t* texto, uint32_t longitud)
{
    return plat::SysAllocStringLen(texto, longitud);
}

void VLuFreeString(char16_t* texto)
{
    plat::SysFreeString(texto);
}

char16_t* VLuConsultarModulo(const char16_t* nombre)
{
    // A null name becomes the empty text, which is not in the table, and so gets nullptr like any
    // unknown name.
    const auto consulta = consultas().find(desdeW(nombre));
    if (consulta == consultas().end())
        return nullptr;
    const std::optional<std::string> texto = consulta->second();
    return texto ? plat::BStrFromUtf8(*texto) : nullptr;
}

}  // extern "C"
