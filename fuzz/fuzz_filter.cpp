// Filter texts of the client dataset (the forms' and the data modules'
// filters, some built from what users type): any text is applied or
// refused with our Spanish error, and a dataset that answers equalities
// through an index shows the same rows as one that scans.

#include "FuzzInput.h"

#include "platform/DateTime.h"
#include "platform/Exception.h"
#include "platform/TClientDataSet.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

std::unique_ptr<plat::TClientDataSet> sample(bool indexed)
{
    auto ds = std::make_unique<plat::TClientDataSet>();
    plat::TFieldDefs& d = ds->FieldDefs();
    d.Add("NOM", plat::ftString, 20);
    d.Add("COD", plat::ftInteger);
    d.Add("VAL", plat::ftFloat);
    d.Add("FEC", plat::ftDate);
    d.Add("ACT", plat::ftBoolean);
    d.Add("MON", plat::ftCurrency);
    d.Add("Año Nuevo", plat::ftLargeint);
    if (indexed)
        ds->IndexDefs().Add("PorNombre", "NOM;COD");
    ds->CreateDataSet();
    const char* names[] = {"Ana", "ana", "Ñandú", "O'Brien", "", "B*"};
    for (int i = 0; i < 12; ++i) {
        ds->Append();
        if (i % 5 != 4)
            ds->FieldByName("NOM").SetAsString(names[i % 6]);
        if (i % 4 != 3)
            ds->FieldByName("COD").SetAsInteger(i - 3);
        ds->FieldByName("VAL").SetAsFloat(i * 0.5 - 1);
        ds->FieldByName("FEC").SetAsDateTime(plat::EncodeDate(2026, 1 + i % 12, 1 + i));
        ds->FieldByName("ACT").SetAsBoolean(i % 2 == 0);
        ds->FieldByName("MON").SetAsCurrency(plat::Currency::FromDouble(i * 1.25L));
        ds->Post();
    }
    return ds;
}

// The visible rows by their VAL (one per row), whatever the order.
std::vector<std::string> visible(plat::TClientDataSet& ds)
{
    std::vector<std::string> rows;
    for (ds.First(); !ds.Eof(); ds.Next())
        rows.push_back(ds.FieldByName("VAL").AsString());
    std::sort(rows.begin(), rows.end());
    return rows;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const auto scanned = sample(false);
    static const auto indexed = sample(true);
    FuzzInput in(data, size);
    const uint8_t flags = in.Byte();
    plat::TFilterOptions options;
    if (flags & 1)
        options.Include(plat::foCaseInsensitive);
    if (flags & 2)
        options.Include(plat::foNoPartialCompare);
    const std::string text(in.Rest());
    std::vector<std::string> rows[2];
    int refused = 0;
    plat::TClientDataSet* sets[] = {scanned.get(), indexed.get()};
    for (int k = 0; k < 2; ++k) {
        plat::TClientDataSet& ds = *sets[k];
        ds.SetFiltered(false);
        ds.SetIndexName(k == 1 ? "PorNombre" : "");
        try {
            ds.SetFilterOptions(options);
            ds.SetFilter(text);
            ds.SetFiltered(true);
            rows[k] = visible(ds);
        } catch (const plat::Exception&) {
            ++refused;
        }
    }
    if (refused == 1 || rows[0] != rows[1])
        std::abort();
    return 0;
}
