#pragma once
// The data-run tests' login: DEMO over an in-process connection, and the
// session the data run's workers work in (the caller chooses the threads).

#include "calc/NmQolbaDataRun.h"
#include "data/LoginAnswer.h"
#include "data/SDCOMConnection.h"
#include "data/ServerRegistry.h"

#include "platform/Variant.h"

#include <gtest/gtest.h>

#include <vector>

namespace qolbatest {

inline void IniciarSesionDemo(data::SDCOMConnection& conexion, data::ServerRegistry& registry,
                              NmQolbaDataRun::Sesion& sesion)
{
    std::vector<plat::Variant> args = {
        plat::VarArrayOf({"ALIAS", "DEMO", "clave-demo", "D", int32_t{1}, "VNMQOLBA", "10.0.0.7", "DCOM"}),
        plat::Variant(std::vector<plat::Variant>{}), plat::Variant("")};
    ASSERT_EQ(conexion.AppServer().Call("ProgramLogin", args).AsInteger(), 0) << args[2].ToText();
    sesion.SessionId = data::LoginAnswer::Read(args[1]).sessionId;
    sesion.CodigoEmpresa = 1;
    sesion.ClientDirIP = "10.0.0.7";
    sesion.CodProg = "VNMQOLBA";
    sesion.AliasConn = "ALIAS";
    sesion.UserName = "DEMO";
    sesion.TipoUsuario = "D";
    sesion.Protocolo = "DCOM";
    sesion.Registry = &registry;
}

}  // namespace qolbatest
