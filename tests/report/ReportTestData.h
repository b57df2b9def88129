/*
 * Loads plain structs into four client datasets and links them by scroll handlers, so a report
 * that walks the contracts finds the matching result and concept rows in place. The constructor
 * declares the fields, creates the datasets, appends the rows and sets the handlers last. Bindings
 * then offers the datasets to the report engine under their names. The free functions at the end
 * look up text objects on a finished page, for the tests' comparisons.
 */
#pragma once
// A small data module for the layout tests: a company, contracts, one
// result row per contract and the concept lines, coupled the way the
// calculation data module couples them (the contracts' after-scroll
// positions the result row, whose after-scroll filters the concepts).

#include "report/PreparedReport.h"
#include "report/ReportEngine.h"

#include "platform/Format.h"
#include "platform/TClientDataSet.h"

#include <string>
#include <vector>

namespace rptfx {

// A concept carries no key of its own: its detail row takes the employee and number of the
// contract that holds it.
struct Concept {
    std::string code;
    std::string name;
    double value = 0;
};

struct Contract {
    int employee = 0;
    std::string number;
    std::string name;
    double income = 0;
    // 0.5 stands for 50 %.
    double maxPercent = 0;  // stored as a fraction
    double deductions = 0;  // negative
    std::vector<Concept> concepts;
};

// The scroll handlers capture this and Bindings gives out pointers to the members, so an object
// must stay at one address and outlive the engine that uses it.
class ReportTestData {
public:
    plat::TClientDataSet company{"QryGnEmpre"};
    plat::TClientDataSet contracts{"QryNmContr"};
    plat::TClientDataSet results{"cdsQolbe"};
    plat::TClientDataSet details{"cdsDetProto"};

    // The rows are copied into the datasets, so the vector may go away afterwards. An empty logo
    // leaves BMP_REPO unset.
    explicit ReportTestData(const std::vector<Contract>& rows, const std::string& logo = {})
    {
        company.AddField("NOM_EMPR", plat::ftString, 60);
        company.AddField("NIT_EMPR", plat::ftString, 20);
        company.AddField("BMP_REPO", plat::ftBlob);
        company.CreateDataSet();
        company.Append();
        company.FieldByName("NOM_EMPR").SetAsString("Empresa de Prueba S.A.");
        company.FieldByName("NIT_EMPR").SetAsString("800.123.456-7");
        if (!logo.empty())
            company.FieldByName("BMP_REPO").SetAsString(logo);
        company.Post();

        contracts.AddField("COD_EMPL", plat::ftInteger);
        contracts.AddField("NRO_CONT", plat::ftString, 10);
        contracts.AddField("NOMBRE", plat::ftString, 200);
        contracts.CreateDataSet();
        results.AddField("COD_EMPL", plat::ftInteger);
        results.AddField("NRO_CONT", plat::ftString, 10);
        results.AddField("VAL_INGR", plat::ftFloat);
        results.AddField("POR_MAXI", plat::ftFloat);
        results.AddField("VAL_EGRO", plat::ftFloat);
        // The index covers the same field pair that the contracts' handler searches by.
        results.IndexDefs().Add("IxContrato", "COD_EMPL;NRO_CONT");
        results.CreateDataSet();
        details.AddField("COD_EMPL", plat::ftInteger);
        details.AddField("NRO_CONT", plat::ftString, 10);
        details.AddField("COD_CONC", plat::ftString, 10);
        details.AddField("NOM_CONC", plat::ftString, 300);
        details.AddField("TEX_VALO", plat::ftFloat);
        details.IndexDefs().Add("IxContrato", "COD_EMPL;NRO_CONT");
        details.CreateDataSet();

        // A contract without concepts still gets its contract and result rows; the details filter
        // then shows nothing for it.
        for (const Contract& c : rows) {
            contracts.Append();
            contracts.FieldByName("COD_EMPL").SetAsInteger(c.employee);
            contracts.FieldByName("NRO_CONT").SetAsString(c.number);
            contracts.FieldByName("NOMBRE").SetAsString(c.name);
            contracts.Post();
            results.Append();
            results.FieldByName("COD_EMPL").SetAsInteger(c.employee);
            results.FieldByName("NRO_CONT").SetAsString(c.number);
            results.FieldByName("VAL_INGR").SetAsFloat(c.income);
            results.FieldByName("POR_MAXI").SetAsFloat(c.maxPercent);
            results.FieldByName("VAL_EGRO").SetAsFloat(c.deductions);
            results.Post();
            for (const Concept& k : c.concepts) {
                details.Append();
                details.FieldByName("COD_EMPL").SetAsInteger(c.employee);
                details.FieldByName("NRO_CONT").SetAsString(c.number);
                details.FieldByName("COD_CONC").SetAsString(k.code);
                details.FieldByName("NOM_CONC").SetAsString(k.name);
                details.FieldByName("TEX_VALO").SetAsFloat(k.value);
                details.Post();
            }
        }

        // Set after the loading loop, so that the appends above don't run lookups on half-filled
        // datasets. The loop posted a result row for every contract, so Locate has a row to find.
        contracts.AfterScroll = [this](plat::TClientDataSet& ds) {
            results.Locate("COD_EMPL;NRO_CONT",
                           plat::VarArrayOf({ds.FieldByName("COD_EMPL").AsVariant(), ds.FieldByName("NRO_CONT").AsVariant()}));
        };
        results.AfterScroll = [this](plat::TClientDataSet& ds) {
            // Employee 101 with contract 1 gives ((COD_EMPL = 101) AND (NRO_CONT = '1')): the
            // integer goes in bare, the string in quotes.
            details.SetFilter(plat::Format("((COD_EMPL = %s) AND (NRO_CONT = %s))",
                                           {ds.FieldByName("COD_EMPL").AsString(), "'" + ds.FieldByName("NRO_CONT").AsString() + "'"}));
            details.SetFiltered(true);
        };
    }

    rpt::ReportBindings Bindings()
    {
        rpt::ReportBindings b;
        // The keys are the names given at construction, which templates use in expressions such as
        // [QryNmContr."COD_EMPL"].
        for (plat::TClientDataSet* ds : {&company, &contracts, &results, &details})
            b.dataSets[ds->Name] = ds;
        return b;
    }
};

// The text objects of a page named name, in page order.
inline std::vector<const rpt::TextObject*> Texts(const rpt::Page& page, const std::string& name)
{
    // The pointers lead into page.objects, so they hold as long as the page lives and its objects
    // aren't changed.
    std::vector<const rpt::TextObject*> found;
    for (const rpt::PageObject& o : page.objects)
        if (const auto* t = std::get_if<rpt::TextObject>(&o); t && t->name == name)
            found.push_back(t);
    return found;
}

// The first match in page order, or null when the page has no text of that name.
inline const rpt::TextObject* Text(const rpt::Page& page, const std::string& name)
{
    const auto found = Texts(page, name);
    return found.empty() ? nullptr : found.front();
}

// A missing object gives a readable marker, so a comparison fails with a clear message and no null
// is followed.
inline std::string TextOf(const rpt::Page& page, const std::string& name)
{
    const rpt::TextObject* t = Text(page, name);
    return t ? t->text : "<ninguno>";
}

}  // namespace rptfx
