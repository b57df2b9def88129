/*
 * Runs one slice of remote work and turns the outcome into a result code and an error text. Start
 * and RunHere both pass through claim, which lets a single caller into Execute; Execute wraps run,
 * records a failure and then marks the object finished. run copies the caller's server identity to
 * a connection of its own, opens it, joins the caller's session and makes the remote call, with
 * the handlers placed before and after it. claimed_, started_ and finished_ carry the state
 * between threads, and doneMutex_ with done_ wakes whoever is in WaitFor.
 */
#include "lib/TVProcThread.h"

#include "platform/Exception.h"
#include "platform/StrUtils.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <unistd.h>

#include <cstring>
#include <exception>
#include <memory>
#include <vector>

namespace lib {

using plat::Variant;

namespace {

std::string ExceptionText(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "excepción desconocida";
    }
}

}  // namespace

TVProcThread::TVProcThread() = default;

TVProcThread::~TVProcThread()
{
    if (thread_.joinable())
        thread_.join();
}

// The atomic exchange lets one caller through, so Start and RunHere together run the body at most
// once, even when called from two threads. claimed_ is kept apart from started_ because Enqueue
// sets started_ before the body has been claimed.
bool TVProcThread::claim()
{
    if (claimed_.exchange(true))
        return false;
    started_ = true;
    return true;
}

void TVProcThread::Start()
{
    if (claim())
        thread_ = std::thread([this] { Execute(); });
}

void TVProcThread::RunHere()
{
    if (claim())
        Execute();
}

bool TVProcThread::WaitFor(std::chrono::milliseconds timeout)
{
    // A body that was never started does not signal done_, so waiting for it would only use up the
    // timeout.
    if (!started_)
        return true;
    std::unique_lock lock(doneMutex_);
    return done_.wait_for(lock, timeout, [this] { return finished_.load(); });
}

void TVProcThread::Execute()
{
    try {
        run();
    } catch (...) {
        const std::string message = ExceptionText(std::current_exception());
        FEjecResult = 1;
        // A text already left by the remote call is kept: if a later handler throws, the first
        // cause stays in FEjecError and FEjecResult is still forced to 1.
        if (plat::Trim(FEjecError).empty())
            FEjecError = "Error al ejecutar el hilo de ejecución " + std::to_string(ThreadIdx) + ". Error: " + message;
        log(FEjecError);
    }
    log("Final de ejecución.");
    {
        // finished_ changes under the mutex that WaitFor holds while testing it; otherwise the
        // change could fall between the test and the sleep, and the wake-up would be lost.
        std::lock_guard lock(doneMutex_);
        finished_ = true;
    }
    done_.notify_all();
}

// The connection is a local of the body, so it is closed and freed on every path.
void TVProcThread::run()
{
    log("Inicio de ejecución.");
    data::SDCOMConnection connection("DCOMHilo" + std::to_string(ThreadIdx),
                                     Registry ? *Registry : data::ServerRegistry::Default());

    log("Conexión al servidor.");
    copyIdentity(connection);
    if (OnLog) {
        log("gStParSrv: " + ParSrv);
        log("gStProtocol: " + Protocolo);
        log("DCOM.ComputerName: " + connection.ComputerName());
        log("DCOM.ServerName: " + connection.ServerName());
        log("DCOM.ServerGUID: " + connection.ServerGUID());
        log("DCOM.ServerGUIDNet: " + connection.ServerGUIDNet());
        log("DCOM.ServerNameNet: " + connection.ServerNameNet());
    }
    connection.Open();
    const bool dcom = plat::UpperCase(plat::Trim(Protocolo)) == "DCOM";
    // copyIdentity leaves ComputerName empty unless the protocol is DCOM, so in the other case
    // ParSrv is handed over by this call, made before the session is joined.
    if (!dcom) {
        std::vector<Variant> args{Variant(Protocolo), Variant(ParSrv)};
        connection.AppServer().Call("Set_Appserver", args);
    }
    log("Conectado a " + connection.ServerName());
    // The caller's session, not a login of our own: no password to check
    // per thread, and the server ends every thread's rights with that session.
    if (CallerToken.empty())
        throw plat::Exception("Error al iniciar sesión: la conexión del llamador no tiene una sesión abierta");
    connection.Channel().JoinSession(CallerToken);
    log("En la sesión " + std::to_string(SessionId) + " del llamador.");

    if (BeforeExecTh)
        BeforeExecTh(*this);
    FEjecError.clear();
    // ExecRemoteFunctionTS spreads these six elements after the entry's name, so DataIn travels as
    // one nested element and the session, index, function name and query texts follow in this
    // order.
    const Variant params = plat::VarArrayOf({DataIn, Variant(SessionId), Variant(ThreadIdx), Variant(FunctionName),
                                             Variant(QBESqlBase), Variant(QBESqlFilter)});
    FEjecResult = ExecRemoteFunctionTS(connection, "ExecUThProcFunc", params, DataOut, FEjecError);
    if (AfterExecUnlocked)
        AfterExecUnlocked(*this);
    if (AfterExecTh)
        AfterExecTh(*this);
}

void TVProcThread::copyIdentity(data::SDCOMConnection& connection) const
{
    const bool dcom = plat::UpperCase(plat::Trim(Protocolo)) == "DCOM";
    const data::SDCOMConnection* from = DCOMCli;
    connection.SetComputerName(dcom ? ParSrv : std::string());
    if (!from)
        return;
    // Name first: a name the registry does not know zeroes the GUID, which
    // the GUID written next restores.
    if (dcom) {
        connection.SetServerName(from->ServerName());
        connection.SetServerGUID(from->ServerGUID());
        connection.SetServerNameNet("");
        connection.SetServerGUIDNet("");
        connection.PublicKeyToken.clear();
    } else {
        // The Net name and GUID fill the plain pair too, so both pairs of this connection name the
        // same server.
        connection.SetServerName(from->ServerNameNet());
        connection.SetServerGUID(from->ServerGUIDNet());
        connection.SetServerNameNet(from->ServerNameNet());
        connection.SetServerGUIDNet(from->ServerGUIDNet());
        connection.PublicKeyToken = from->PublicKeyToken;
    }
}

void TVProcThread::log(const std::string& message)
{
    if (!OnLog)
        return;
    try {
        OnLog(*this, message);
    } catch (...) {
        // A failing log handler must not turn a finished run into a failed one.
    }
}

int32_t TVProcThread::ExecRemoteFunctionTS(data::SDCOMConnection& DCOMConn, const std::string& FunctionName,
                                           const Variant& pDataIn, Variant& pDataOut, std::string& pStError)
{
    pDataOut = Variant();
    pStError.clear();
    try {
        std::vector<Variant> params{Variant(FunctionName)};
        if (pDataIn.IsArray())
            params.insert(params.end(), pDataIn.Elements().begin(), pDataIn.Elements().end());
        // args[1] is the slot the call fills: element 0 is the error text and the rest is data.
        // With {"x", p1, p2}, pStError becomes "x" and pDataOut the array {p1, p2}; with a single
        // element pDataOut stays empty.
        std::vector<Variant> args{Variant(std::move(params)), Variant()};
        const int32_t result = DCOMConn.AppServer().Call("Generic", args).AsInteger();
        Variant& results = args[1];
        if (results.IsArray() && !results.Elements().empty()) {
            pStError = results[0].ToText();
            // The packets move: a copy would hold each slice's rows twice.
            std::vector<Variant>& elements = results.Elements();
            if (elements.size() > 1)
                pDataOut = Variant(std::vector<Variant>(std::make_move_iterator(elements.begin() + 1),
                                                        std::make_move_iterator(elements.end())));
        }
        return result;
    } catch (const std::exception& e) {
        if (plat::Trim(pStError).empty())
            pStError = "Error al llamar la función remota '" + FunctionName + "'\r\nError: " + e.what();
        return 1;
    }
}

std::string TVProcThread::GetLocalIP()
{
    char host[256] = {};
    // One byte less than the buffer, so the zero that ends the text survives a name that fills it.
    if (gethostname(host, sizeof host - 1) != 0)
        return {};
    addrinfo hints{};
    hints.ai_family = AF_INET;
    addrinfo* found = nullptr;
    if (getaddrinfo(host, nullptr, &hints, &found) != 0 || !found)
        return {};
    std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> guard(found, &freeaddrinfo);
    char text[INET_ADDRSTRLEN] = {};
    sockaddr_in address{};
    std::memcpy(&address, found->ai_addr, sizeof address);
    if (!inet_ntop(AF_INET, &address.sin_addr, text, sizeof text))
        return {};
    return text;
}

// An index out of range, a value that is no array and an empty or null element all give
// DefaultValue, so callers need no check beforehand.
Variant TVProcThread::ValOfVarArray(const Variant& Value, int ValIndex, const Variant& DefaultValue)
{
    if (!Value.IsArray() || ValIndex < 0 || ValIndex > Value.HighBound())
        return DefaultValue;
    const Variant& element = Value[static_cast<std::size_t>(ValIndex)];
    return element.IsEmptyOrNull() ? DefaultValue : element;
}

std::string TVProcThread::VarArrayToString(const Variant& Value)
{
    if (!Value.IsArray())
        return {};
    std::string text;
    for (std::size_t i = 0; i < Value.Elements().size(); ++i) {
        const Variant& element = Value[i];
        text += std::to_string(i) + ": " + (element.IsArray() ? std::string("(matriz)") : element.ToText()) + "\r\n";
    }
    return text;
}

}  // namespace lib
