// The named contracts of the session and of the file report: the
// permission rule, how the login answer reads what older or sloppier
// servers send, and the file-report request on the wire as the module has
// always written it.

#include "data/LoginAnswer.h"
#include "data/LoginRequest.h"
#include "data/PermissionString.h"
#include "data/ReportFileRequest.h"

#include "tests/platform/fixtures/ErrorOf.h"

#include "platform/DateTime.h"
#include "platform/Exception.h"

#include <gtest/gtest.h>

namespace {

using data::LoginAnswer;
using data::PermissionString;
using plat::Variant;

TEST(PermissionString, ProgramPermissionByUserType)
{
    // The type letter decides. D and A are allowed without further flags, while C needs its
    // closing flag: "1C0000S" passes, "1C0000N" does not, and "1C00" is too short to hold one.
    const struct {
        const char* name;
        const char* permissions;
        bool allowed;
    } cases[] = {
        {"designer", "1D", true},
        {"auditor", "12A", true},
        {"consultant_with_S", "1C0000S", true},
        {"consultant_with_N", "1C0000N", false},
        {"consultant_without_F", "1C00", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PermissionString::ProgramAllowed(c.permissions, PermissionString::TypePosition(c.permissions)),
                  c.allowed);
    }
    // Positions count from 0, so the C in "1DAC" is at 3, although D and A stand before it.
    EXPECT_EQ(PermissionString::TypePosition("1DAC"), 3u) << "C comes first, then D, then A";
    EXPECT_FALSE(PermissionString::ProgramAllowed("1D", std::string::npos)) << "no position grants nothing";
    EXPECT_EQ(ErrorOf([] { PermissionString::TypePosition("123XYZ"); }), "Tipo de Usuario Invalido");
    // The parts are the number, the type letter, four zeros and then S or N for the flag.
    EXPECT_EQ(PermissionString::Compose(12, 'C', true), "12C0000S");
    EXPECT_EQ(PermissionString::Compose(3, 'A', false), "3A0000N");
}

TEST(LoginAnswer, AShortOrBlankAnswerReadsAsTheModuleReadsIt)
{
    // Fourteen elements: no thread count, no trace; Null reads as blank.
    std::vector<Variant> out(14, Variant::Null());
    out[LoginAnswer::Engine] = Variant("PG");
    out[LoginAnswer::HasCompanies] = Variant(true);
    // Reading must not go past the end of a short array: the missing thread count gives one worker
    // and the missing trace flag reads as false.
    const LoginAnswer a = LoginAnswer::Read(Variant(out));
    EXPECT_EQ(a.engine, "PG");
    EXPECT_TRUE(a.hasCompanies);
    EXPECT_FALSE(a.blocked);
    EXPECT_EQ(a.sessionId, 0);
    EXPECT_EQ(a.WorkerThreads(), 1);
    EXPECT_FALSE(a.trace);

    // Makes room for the two trailing elements, which are then filled in; the first fourteen keep
    // their values.
    out.resize(16);
    out[LoginAnswer::Threads] = Variant(int16_t{0});
    out[LoginAnswer::Trace] = Variant(true);
    const LoginAnswer b = LoginAnswer::Read(Variant(out));
    EXPECT_EQ(b.WorkerThreads(), 1) << "0 threads is one";
    EXPECT_TRUE(b.trace);

    EXPECT_EQ(LoginAnswer::Read(Variant(std::vector<Variant>{})).engine, "") << "a refused login's empty array";
}

TEST(LoginAnswer, ABlockMessageThatIsNoTextGivesTheDefault)
{
    std::vector<Variant> out(16);
    // An array where text belongs must not make the read fail, or the user would get a conversion
    // error instead of the reason for the block.
    out[LoginAnswer::BlockMessage] = Variant(std::vector<Variant>{Variant("x")});
    out[LoginAnswer::Blocked] = Variant(true);
    EXPECT_EQ(LoginAnswer::Read(Variant(out)).blockMessage,
              "Verifique Permisos de Usuarios y Empresas. Bloqueado Acceso!");
}

TEST(LoginAnswer, CompanyListsKeepCodesAndNamesInStep)
{
    LoginAnswer a;
    // Both lists are stored as comma-separated text and matched by position. The comma in "Uno,
    // S.A." becomes a blank, hence the two blanks in a row below, and the third company has no
    // name of its own.
    a.SetCompanies({"1", "2", "3"}, {"Uno, S.A.", "Dos"});
    EXPECT_EQ(a.companyNames, "Uno  S.A.,Dos") << "a comma inside a name would shift the list";
    EXPECT_EQ(a.Codes(), (std::vector<std::string>{"1", "2", "3"}));
    // The gap is filled on reading only; the stored text above still holds just two names.
    EXPECT_EQ(a.Names(), (std::vector<std::string>{"Uno  S.A.", "Dos", "3"})) << "a missing name is its code";
    EXPECT_TRUE(LoginAnswer{}.Codes().empty());
}

TEST(LoginRequest, TravelsAsEightElementsAndComesBack)
{
    data::LoginRequest r{"ALIAS", "DEMO", "clave", "D", 7, "NMQOLBA", "10.0.0.7", "DCOM"};
    const Variant array = r.ToArray();
    ASSERT_EQ(array.Elements().size(), 8u);
    // The company must travel as a number; sent as text it would no longer be the array the server
    // expects.
    EXPECT_EQ(array[data::LoginRequest::Company].Type(), plat::VarType::Integer);
    const data::LoginRequest back = data::LoginRequest::FromArray(array.Elements());
    EXPECT_EQ(back.user, "DEMO");
    EXPECT_EQ(back.password, "clave");
    EXPECT_EQ(back.company, 7);
    EXPECT_EQ(back.address, "10.0.0.7");
    EXPECT_EQ(back.protocol, "DCOM");
    // A wrong element count is refused as a whole, before any position is read.
    EXPECT_EQ(ErrorOf([] { data::LoginRequest::FromArray({Variant("A")}); }),
              "Argumento inválido para ProgramLogin: se esperaban 8 elementos en el arreglo de entrada");
}

TEST(ReportFileRequest, WritesTheArrayTheModuleSendsAndReadsItBack)
{
    data::ReportFileRequest r;
    r.company = 1;
    r.employee = 10508047;
    r.contract = "0001";
    r.start = plat::EncodeDate(2026, 5, 1);
    // Half a day is noon. Only day, month and year are written, so the date read back is the plain
    // 30 June.
    r.end = plat::EncodeDate(2026, 6, 30) + 0.5;  // a time of day does not travel
    r.file = "/home/usuario/Documentos/VNmQolba.pdf";
    r.format = 'R';
    r.type = 'P';
    const auto w = [](int v) { return Variant(static_cast<uint16_t>(v)); };
    // The types belong to the contract as much as the values: a 32-bit company, the employee as a
    // double, and each date as three unsigned 16-bit numbers in the order day, month, year.
    const Variant wire(std::vector<Variant>{Variant(int32_t{1}), Variant(10508047.0), Variant("0001"), w(1), w(5),
                                            w(2026), w(30), w(6), w(2026),
                                            Variant("/home/usuario/Documentos/VNmQolba.pdf"), Variant("R"),
                                            Variant("P")});
    EXPECT_TRUE(r.ToArray().Identical(wire));

    const data::ReportFileRequest back = data::ReportFileRequest::FromArray(wire.Elements());
    EXPECT_EQ(back.company, 1);
    EXPECT_EQ(back.employee, 10508047);
    EXPECT_EQ(back.contract, "0001");
    EXPECT_EQ(back.start, r.start);
    EXPECT_EQ(back.end, plat::EncodeDate(2026, 6, 30));
    EXPECT_EQ(back.file, r.file);
    EXPECT_EQ(back.format, 'R');
    EXPECT_EQ(back.type, 'P');
}

TEST(ReportFileRequest, AnEmployeeBeyondSixtyFourBitsIsRefused)
{
    const auto w = [](int v) { return Variant(static_cast<uint16_t>(v)); };
    // The employee slot stays empty here because each check below puts its own value in.
    std::vector<Variant> p{Variant(int32_t{1}), Variant(), Variant("0001"), w(1), w(5), w(2026), w(30), w(6),
                           w(2026), Variant("x.pdf"), Variant("D"), Variant("N")};
    // The middle value is 2^63, one more than the largest 64-bit integer. That maximum has no
    // exact double and rounds up to 2^63, so a range check that lets equality through would accept
    // it and overflow in the conversion.
    for (const double employee : {1e30, 9223372036854775808.0, -1e19}) {
        SCOPED_TRACE(employee);
        p[data::ReportFileRequest::Employee] = Variant(employee);
        EXPECT_EQ(ErrorOf([&] { data::ReportFileRequest::FromArray(p); }),
                  "Argumento inválido para GenerarReporte: el empleado debe ser un número entero");
    }
    // The lower limit, -2^63, is exact as a double and is a valid 64-bit integer, so it must be
    // accepted: the range is closed below and open above.
    p[data::ReportFileRequest::Employee] = Variant(-9223372036854775808.0);
    EXPECT_EQ(data::ReportFileRequest::FromArray(p).employee, INT64_MIN);
}

}  // namespace
