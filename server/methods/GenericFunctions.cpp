/*
 * Routes one remote method to many functions by name. RegisterGenericMethod puts a filled
 * GenericFunctions table behind "Generic"; each call then goes through Run, which splits the name
 * from the arguments, calls the function and packs its results behind an error text. Functions
 * report failure by raising, and Run turns that into code 1.
 */
#include "server/methods/GenericFunctions.h"

#include "server/methods/CounterFunctions.h"
#include "server/methods/RemoteMethodsArgs.h"
#include "server/methods/ReportProcess.h"
#include "server/rpc/RpcDispatcher.h"
#include "server/session/SessionData.h"

#include "platform/Exception.h"

namespace server {

using plat::Variant;

void GenericFunctions::Add(const std::string& name, Function function)
{
    // Adding a name again replaces the earlier function.
    functions_[name] = std::move(function);
}

bool GenericFunctions::Has(const std::string& name) const
{
    return functions_.find(name) != functions_.end();
}

int32_t GenericFunctions::Run(RpcCallContext& call, const Variant& dataIn, Variant& dataOut) const
{
    std::vector<Variant> results;
    // Puts the error text in front of the results and moves them into dataOut, so results is spent
    // afterwards and each path calls this once, as its last step.
    auto answer = [&dataOut, &results](int32_t code, const std::string& error) {
        results.insert(results.begin(), Variant(error));
        dataOut = Variant(std::move(results));
        return code;
    };
    if (!dataIn.IsArray() || dataIn.Elements().empty() || dataIn[0].IsArray())
        return answer(1, "Función remota desconocida: ");
    const std::string name = dataIn[0].ToText();
    const auto it = functions_.find(name);
    if (it == functions_.end())
        return answer(1, "Función remota desconocida: " + name);
    const std::vector<Variant> in(dataIn.Elements().begin() + 1, dataIn.Elements().end());
    try {
        it->second(call, in, results);
    } catch (const std::exception& e) {
        // Drops what the function had added before it failed, so the caller gets the error text
        // alone.
        results.clear();
        return answer(1, e.what());
    }
    return answer(0, "");
}

GenericFunctions DefaultGenericFunctions(ServerContext& context)
{
    GenericFunctions functions;
    AddReportProcess(functions, context);
    AddCounterFunctions(functions, context);
    return functions;
}

void RegisterGenericMethod(RpcDispatcher& dispatcher, ServerContext& context, GenericFunctions functions)
{
    dispatcher.Register("Generic", 2,
                        DbGuarded(context, [functions = std::move(functions)](RpcCallContext& call,
                                                                             std::vector<Variant>& args) {
                            CurrentSession(call);
                            // The second argument is filled in place as dataOut, while the code is
                            // the method's return value.
                            return Variant(functions.Run(call, args[0], args[1]));
                        }));
}

}  // namespace server
