// The providers as the real application server serves them: behind the
// login, and with the mailbox password encrypted by the server's key.

#include "test_LoginFixture.h"

#include "calc/NmQolbaLayouts.h"
#include "server/session/MailboxSecret.h"
#include "server/session/SessionData.h"

#include "platform/DataPacket.h"
#include "platform/TClientDataSet.h"
#include "platform/TField.h"

using namespace servertest;
using plat::Variant;

namespace {

class ProviderAppServerTest : public AppServerTest {
protected:
    // The arguments go by position: the provider first, then the row count, where -1 sets no
    // bound, with the statement at 4 and its parameters at 5. The return value is the data packet.
    plat::Variant getRecords(data::RpcChannel& on, const std::string& provider, const std::string& sql,
                             std::vector<Variant> params)
    {
        std::vector<Variant> args{Variant(provider), Variant(-1),  Variant(), Variant(int32_t{0}),
                                  Variant(sql),      Variant(std::move(params)), Variant()};
        return on.Call("AS_GetRecords", args);
    }
};

TEST_P(ProviderAppServerTest, CompanyReadsAfterLoginOnly)
{
    const char* sql = "select * from gn_empre where cod_empr =:PCODEMPR";
    // The same read runs before and after the login, so the session is the one thing that
    // separates refusal from answer.
    EXPECT_EQ(DatabaseErrorOf([&] { getRecords(*channel, "DtsPGnEmpre", sql, {Variant(int16_t{1})}); }),
              "Sesión inválida o vencida");
    ASSERT_EQ(LoginDemo().result, 0);
    plat::TClientDataSet ds;
    NmQolbaLayouts::DefinirQryGnEmpre(ds);
    plat::LoadDataPacket(ds, getRecords(*channel, "DtsPGnEmpre", sql, {Variant(int16_t{1})}).AsString());
    EXPECT_EQ(ds.RecordCount(), 1);
    EXPECT_GT(ds.FieldByName("nit_empr").AsFloat(), 0);
}

TEST_P(ProviderAppServerTest, MailboxPasswordIsClearOnlyForItsOwner)
{
    // Encrypted with the settings the server was built from, so both use the same key file. The
    // user code goes into the call too, so each password is encrypted for its own user.
    db->Execute("UPDATE GN_USUAR SET PAS_MBOX = ? WHERE COD_USUA = 'DEMO'",
                {Variant(server::EncryptMailboxPassword(settings, "DEMO", "secreto-demo"))});
    AddUser("OTRO", "clave-otra", false, {1});
    db->Execute("UPDATE GN_USUAR SET PAS_MBOX = ? WHERE COD_USUA = 'OTRO'",
                {Variant(server::EncryptMailboxPassword(settings, "OTRO", "secreto-otro"))});
    ASSERT_EQ(LoginDemo().result, 0);

    // The statement compares in upper case, so "demo" finds DEMO and the owner is recognised
    // although the parameter is in lower case.
    const char* own = " SELECT NOM_USUA, USU_MBOX, PAS_MBOX  FROM GN_USUAR  WHERE (UPPER (COD_USUA) = UPPER (:P_COD_USUA)) ";
    plat::TClientDataSet mine;
    plat::LoadDataPacket(mine, getRecords(*channel, "DtsPTemporal", own, {Variant("demo")}).AsString());
    ASSERT_EQ(mine.RecordCount(), 1);
    EXPECT_EQ(mine.FieldByName("PAS_MBOX").AsString(), "secreto-demo");

    plat::TClientDataSet theirs;
    plat::LoadDataPacket(theirs, getRecords(*channel, "DtsPTemporal", own, {Variant("OTRO")}).AsString());
    ASSERT_EQ(theirs.RecordCount(), 1);
    // The row of the other user is still returned; just the password is null. The session's user
    // decides this, not the parameter.
    EXPECT_TRUE(theirs.FieldByName("PAS_MBOX").IsNull());
}

INSTANTIATE_TEST_SUITE_P(Backends, ProviderAppServerTest, testing::ValuesIn(AllBackends()), BackendName);

}  // namespace
