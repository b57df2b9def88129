#pragma once
// The data-run tests' login: DEMO over an in-process connection, and the
// session the data run's workers work in (the caller chooses the threads);
// and the report's rows of company 1, to check other outputs against.

#include "calc/NmQolbaDataRun.h"
#include "calc/NmQolbaLayouts.h"
#include "data/LoginReply.h"
#include "data/SClientDataSet.h"
#include "data/SDCOMConnection.h"
#include "data/ServerRegistry.h"

#include "platform/DateTime.h"
#include "platform/TClientDataSet.h"
#include "platform/Variant.h"

#include <gtest/gtest.h>

#include <vector>

namespace qolbatest {

inline void LogInDemo(data::SDCOMConnection& connection, data::ServerRegistry& registry,
                      NmQolbaDataRun::Session& session)
{
    const data::LoginRequest sent{"ALIAS", "DEMO", "clave-demo", "D", 1, "VNMQOLBA", "10.0.0.7", "DCOM"};
    const data::LoginReply reply = data::LoginReply::Send(connection, sent);
    ASSERT_EQ(reply.result, 0);
    session = NmQolbaDataRun::Session::FromLogin(sent, reply.answer, 1, "");
    session.Registry = &registry;
}

// Fills qolbe and detail as the form and nmqolba get them for the period.
inline void RunCompanyReport(data::SDCOMConnection& connection, const NmQolbaDataRun::Session& session,
                             plat::TClientDataSet& qolbe, plat::TClientDataSet& detail, plat::TDateTime start,
                             plat::TDateTime end)
{
    data::SClientDataSet population("QryNmContr");
    population.RemoteServer = &connection;
    NmQolbaLayouts::DefinePopulation(population, " AND B.COD_EMPR = 1");
    population.Open();
    NmQolbaLayouts::DefinirCdsQolbe(qolbe);
    NmQolbaLayouts::DefinirCdsDetProto(detail);
    NmQolbaDataRun run(connection, session, population, {qolbe, detail});
    const NmQolbaDataRun::Outcome r = run.Run(start, end, 'N');
    ASSERT_FALSE(r.WithErrors) << r.Message;
}

}  // namespace qolbatest
