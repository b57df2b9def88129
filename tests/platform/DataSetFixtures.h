/*
 * Gives tests a ready dataset shape, a way to fill it and a way to read it back as text. The
 * fields must be defined and the dataset opened by the test before rows are appended, since
 * nothing here opens it.
 */
#pragma once
// Dataset shapes shared by the dataset, field and filter tests.

#include "platform/TClientDataSet.h"

#include <string>

namespace fixtures {

// The concept detail of the report: nine fields, two indexes.
inline void DefineDetail(plat::TClientDataSet& ds)
{
    using namespace plat;
    ds.AddField("COD_EMPL", ftFloat);
    ds.AddField("NRO_CONT", ftString, 12);
    ds.AddField("COD_CONC", ftSmallint);
    ds.AddField("NOM_CONC", ftString, 120);
    ds.AddField("TIP_CONC", ftString, 1);
    ds.AddField("EGR_NLEY", ftString, 1);
    ds.AddField("DES_LIBR", ftString, 1);
    ds.AddField("VAL_ACUM", ftFloat);
    ds.AddField("TEX_VALO", ftFloat).DisplayFormat = "##0.00";
    ds.IndexDefs().Add("cdsDetProtoIndex2", "TIP_CONC;COD_EMPL;NRO_CONT", {}, "TIP_CONC");
    ds.IndexDefs().Add("porContrato", "COD_EMPL;NRO_CONT");
}

inline void AppendDetail(plat::TClientDataSet& ds, double empl, const std::string& cont, int conc,
                         const std::string& tip, double value)
{
    ds.Append();
    ds.FieldByName("COD_EMPL").SetAsFloat(empl);
    ds.FieldByName("NRO_CONT").SetAsString(cont);
    ds.FieldByName("COD_CONC").SetAsInteger(conc);
    ds.FieldByName("NOM_CONC").SetAsString("Concepto " + std::to_string(conc));
    ds.FieldByName("TIP_CONC").SetAsString(tip);
    ds.FieldByName("VAL_ACUM").SetAsFloat(value);
    // The sign follows the type: "I" keeps the value and every other type negates it, so "D" with
    // 50 stores -50 here while VAL_ACUM stays 50.
    ds.FieldByName("TEX_VALO").SetAsFloat(tip == "I" ? value : -value);
    ds.Post();
}

// Values of one field along the visible order.
inline std::string Walk(plat::TClientDataSet& ds, const char* field, const char* separator = ",")
{
    std::string out;
    // The walk moves the dataset's own cursor and leaves it at Eof, so a test must reposition
    // before reading a current record.
    for (ds.First(); !ds.Eof(); ds.Next()) {
        if (!out.empty())
            out += separator;
        out += ds.FieldByName(field).AsString();
    }
    return out;
}

}  // namespace fixtures
