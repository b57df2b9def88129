/*
 * Answers the small remote methods of the module: a few fixed deletions, place names, program
 * paths and the server's date. RegisterRemoteMethods binds each name to its function and also
 * registers the report and certificate methods. The functions read an input array from args[0],
 * write their output into later elements of args, and return 0 when done. EjecutarSQL is the one
 * that changes data: it accepts a statement only if its normalised text equals a listed one, and
 * only for the session's own user and company.
 */
#include "server/methods/RemoteMethods.h"

#include "server/methods/GenerarCertificado.h"
#include "server/methods/GenerarReporte.h"
#include "server/methods/RemoteMethodsArgs.h"
#include "server/rpc/RpcDispatcher.h"
#include "server/session/SessionData.h"

#include "platform/DateTime.h"
#include "platform/Exception.h"
#include "platform/StrUtils.h"

#include <array>
#include <cctype>

namespace server {

namespace {

using plat::Variant;

// The statements the module sends, as it sends them; the server runs these
// copies, never the caller's text.
constexpr std::array<std::string_view, 3> kAllowedStatements = {
    " DELETE FROM GN_DLOGE  WHERE (COD_EMPR = :PSM_COD_EMPR)    AND (RMT_LOGP = :PIN_RMT_LOGP)    AND "
    "(UPPER(RTRIM(COD_USUA)) = UPPER(RTRIM(:PST_COD_USUA)))    AND (UPPER(RTRIM(COD_PROG)) = "
    "UPPER(RTRIM(:PST_COD_PROG))) ",
    " DELETE FROM GN_LOGPR  WHERE (COD_EMPR = :PSM_COD_EMPR)    AND (RMT_LOGP = :PIN_RMT_LOGP)    AND "
    "(UPPER(RTRIM(COD_USUA)) = UPPER(RTRIM(:PST_COD_USUA)))    AND (UPPER(RTRIM(COD_PROG)) = "
    "UPPER(RTRIM(:PST_COD_PROG))) ",
    " DELETE FROM GN_RGPRO  WHERE (COD_EMPR = :PSM_COD_EMPR) AND        (RMT_IPRO = :PIN_RMT_IPRO) AND        "
    "(UPPER (COD_USUA) = UPPER (:PST_COD_USUA)) AND        (UPPER (COD_PROG) = UPPER (:PST_COD_PROG)) ",
};

const char* const kNotAllowed = "Sentencia no permitida";
const char* const kMissing = "NO EXISTE";

// Characters next to which blanks are dropped when statements are compared.
bool IsTight(char c) { return c == '(' || c == ')' || c == ',' || c == '='; }

// Both sides are normalised, so the list can keep the module's odd spacing. The pointer refers to
// the constant list, so it stays valid after the call; null means that nothing matched.
const std::string_view* AllowedStatement(const std::string& sql)
{
    const std::string normalised = NormalisedStatement(sql);
    for (const std::string_view& allowed : kAllowedStatements)
        if (NormalisedStatement(allowed) == normalised)
            return &allowed;
    return nullptr;
}

// [statement, company, session or process, user, program] → [rows deleted].
Variant EjecutarSQL(ServerContext& context, RpcCallContext& call, std::vector<Variant>& args)
{
    const SessionData& session = CurrentSession(call);
    const std::string method = "EjecutarSQL";
    const std::vector<Variant>& in = ArrayArg(args, 0, method);
    // Refusals made here share one shape: an empty result array, the message in args[2], and code
    // 1.
    auto fail = [&args](const std::string& message) {
        args[1] = Variant(std::vector<Variant>{});
        args[2] = Variant(message);
        return Variant(int32_t{1});
    };
    // The empty check comes first because in[0] is read on the same line. The size is tested only
    // afterwards, before elements 1 to 4 are used.
    const std::string_view* statement = in.empty() ? nullptr : AllowedStatement(TextOf(in[0], method, "la sentencia"));
    if (!statement || in.size() != 5)
        return fail(kNotAllowed);
    // Both user codes are trimmed and put in upper case before comparing. The statements apply
    // UPPER to the column as well, so binding the upper-case form still finds rows stored in
    // another case.
    const std::string user = plat::UpperCase(plat::Trim(TextOf(in[3], method, "el usuario")));
    if (user != plat::UpperCase(plat::Trim(session.userCode)))
        return fail("Sentencia no permitida sobre los registros de otro usuario");
    const int32_t company = IntegerOf(in[1], method, "la empresa");
    if (company != session.company)
        return fail("Sentencia no permitida sobre los registros de otra empresa");
    // The order is that of the markers in all three listed statements: company, session or process
    // number, user, program.
    const std::vector<Variant> values = {
        Variant(static_cast<int16_t>(company)),
        Variant(IntegerOf(in[2], method, "el número de sesión o proceso")), Variant(user),
        Variant(TextOf(in[4], method, "el programa"))};
    try {
        const int64_t rows = context.Db().Execute(*statement, values);
        args[1] = Variant(std::vector<Variant>{Variant(static_cast<int32_t>(rows))});
        args[2] = Variant("");
        return Variant(int32_t{0});
    } catch (const plat::EDatabaseError& e) {
        // The error is caught here and so never reaches the DbGuarded wrapper around this method;
        // the connection has to be dealt with before answering.
        DropLostConnection(context);
        return fail(e.what());
    }
}

std::string NameOr(DbConnection& db, std::string_view sql, const std::vector<Variant>& keys, const char* missing)
{
    const Variant name = db.QueryValue(sql, keys);
    // A missing row and a NULL column both give the replacement text. A name that is present but
    // blank comes back as an empty text instead.
    return name.IsNull() ? missing : plat::Trim(name.ToText());
}

int16_t CodeOf(const std::vector<Variant>& in, std::size_t i, const char* what)
{
    const Variant& v = ElementOr(in, i);
    // A blank element counts as code 0, which DiviPol uses for "no such level".
    return static_cast<int16_t>(v.IsEmptyOrNull() ? 0 : IntegerOf(v, "DiviPol", what));
}

// [country, department, municipality, locality] → their four names.
Variant DiviPol(ServerContext& context, RpcCallContext& call, std::vector<Variant>& args)
{
    CurrentSession(call);
    const std::vector<Variant>& in = ArrayArg(args, 0, "DiviPol");
    const Variant country = CodeOf(in, 0, "el país"), department = CodeOf(in, 1, "el departamento"),
                  municipality = CodeOf(in, 2, "el municipio"), locality = CodeOf(in, 3, "la localidad");
    DbConnection& db = context.Db();
    // One table holds the three lower levels, with 0 in the codes below the level of the row. For
    // codes 57, 11, 1, 0 the department is read at (57, 11, 0, 0) and the municipality at (57, 11,
    // 1, 0); locality 0 gives an empty name without a query, because that key is the
    // municipality's own row.
    const char* const place = "SELECT NOM_MPIO FROM GN_DIVIP WHERE COD_PAIS = ? AND COD_DPTO = ? AND COD_MPIO = ? "
                              "AND COD_LOCA = ?";
    std::vector<Variant> out = {
        Variant(NameOr(db, "SELECT NOM_PAIS FROM GN_PAISE WHERE COD_PAIS = ?", {country}, kMissing)),
        Variant(NameOr(db, place, {country, department, Variant(int16_t{0}), Variant(int16_t{0})}, kMissing)),
        Variant(NameOr(db, place, {country, department, municipality, Variant(int16_t{0})}, kMissing)),
        Variant(locality.AsInteger() == 0 ? ""
                                          : NameOr(db, place, {country, department, municipality, locality}, kMissing))};
    args[1] = Variant(std::move(out));
    args[2] = Variant("");
    return Variant(int32_t{0});
}

// Program names as the module lists them: "\"VNmEparc\",\"VNmEparc\"".
std::vector<std::string> ListedPrograms(const std::string& text)
{
    std::vector<std::string> names;
    // Quotes go first and the inner text is trimmed again, then put in upper case to match the
    // query's UPPER. Order and duplicates are kept, because the caller matches paths to programs
    // by position.
    for (const std::string& item : plat::SplitString(text, ','))
        names.push_back(plat::UpperCase(plat::Trim(plat::StringReplaceAll(plat::Trim(item), "\"", ""))));
    return names;
}

// The launch path of each listed program (GN_RUTPR), comma-separated in
// output element 0; a program the master does not know, or one without a
// path, has an empty path. The
// command text (it carries the password) is not read.
Variant BuscarPathProgramaArreglo(ServerContext& context, RpcCallContext& call, std::vector<Variant>& args)
{
    CurrentSession(call);
    const std::vector<Variant>& in = ArrayArg(args, 0, "BuscarPathProgramaArreglo");
    const std::string listed = TextOf(ElementOr(in, 0), "BuscarPathProgramaArreglo", "la lista de programas");
    DbConnection& db = context.Db();
    std::string paths;
    // A flag is needed because paths can still be empty after the first program: an unknown first
    // program followed by one with path X must give ",X", not "X".
    bool first = true;
    for (const std::string& program : ListedPrograms(listed)) {
        paths += first ? "" : ",";
        first = false;
        paths += NameOr(db,
                        "SELECT R.RUT_PROG FROM GN_PROGR P, GN_RUTPR R WHERE UPPER(P.COD_PROG) = ? "
                        "AND R.COD_PROG = P.COD_PROG",
                        {Variant(program)}, "");
    }
    // The result goes into the fifth argument; the ones between it and the list are left as they
    // came.
    args[4] = Variant(std::vector<Variant>{Variant(paths)});
    return Variant(int32_t{0});
}

}  // namespace

// Gives a form that serves only for comparing: upper case, runs of white space reduced to one
// blank, and no blank next to a bracket, comma or equals sign. For example, "upper (COD_USUA)  =
// :X" becomes "UPPER(COD_USUA)=:X". What gets executed is the listed text, never this one.
std::string NormalisedStatement(std::string_view sql)
{
    std::string out;
    bool blank = false;
    for (char c : plat::UpperCase(plat::Trim(sql))) {
        if (std::isspace(static_cast<unsigned char>(c))) {
            blank = true;
            continue;
        }
        // A blank is written only when the next visible character arrives, since only then are
        // both neighbours known.
        if (blank && !out.empty() && !IsTight(c) && !IsTight(out.back()))
            out += ' ';
        blank = false;
        out += c;
    }
    return out;
}

void RegisterRemoteMethods(RpcDispatcher& dispatcher, ServerContext& context)
{
    // Adapts a plain function to the dispatcher's handler type and adds the database guard. The
    // function pointer is copied into the handler, but the context is held by reference and must
    // outlive it.
    auto bind = [&context](Variant (*method)(ServerContext&, RpcCallContext&, std::vector<Variant>&)) {
        return DbGuarded(context, [&context, method](RpcCallContext& call, std::vector<Variant>& args) {
            return method(context, call, args);
        });
    };
    dispatcher.Register("EjecutarSQL", 3, bind(&EjecutarSQL));
    dispatcher.Register("DiviPol", 3, bind(&DiviPol));
    dispatcher.Register("BuscarPathProgramaArreglo", 5, bind(&BuscarPathProgramaArreglo));
    // Registered without the guard, since it reads the clock and runs no query of its own.
    dispatcher.Register("BuscarFechaServidor", 0, [](RpcCallContext& call, std::vector<Variant>&) {
        CurrentSession(call);
        return Variant::FromDate(plat::Now());
    });
    RegisterGenerarReporte(dispatcher, context);
    RegisterGenerarCertificado(dispatcher, context);
}

}  // namespace server
