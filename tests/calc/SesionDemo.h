#pragma once
// The data-run tests' login: DEMO over an in-process connection, and the
// session the data run's workers work in (the caller chooses the threads).

#include "calc/NmQolbaDataRun.h"
#include "data/LoginReply.h"
#include "data/SDCOMConnection.h"
#include "data/ServerRegistry.h"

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

}  // namespace qolbatest
