#pragma once
// The data module as a report finds it, over a test server's connection:
// company 1 of user DEMO prepared as the form and the batch commands
// prepare it, the period given, and the company's whole population open in
// key order.

#include "calc/ReportPreparation.h"
#include "calc/TDtmNmQolba.h"
#include "data/SDCOMConnection.h"

#include "platform/DateTime.h"

namespace qolbatest {

inline void OpenDemoModule(TDtmNmQolba& dm, data::SDCOMConnection& connection, plat::TDateTime start,
                           plat::TDateTime end)
{
    dm.SetConnection(connection);
    dm.PrepareForCompany(1, "DEMO", "");
    ReportPreparation::SetPeriod(dm, 'N', start, end);
    dm.QryNmContr.SetCommandText(dm.QryNmContr.CommandText() + "  AND B.COD_EMPR = 1\nORDER BY A.COD_EMPL, B.NRO_CONT\n");
    dm.QryNmContr.Open();
}

}  // namespace qolbatest
