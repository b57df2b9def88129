// Appending one dataset's rows to another: the same rows, in the source's
// order, after the target's own, whichever way they travel.

#include "platform/Exception.h"
#include "platform/TClientDataSet.h"

#include <gtest/gtest.h>

#include <string>

using namespace plat;

namespace {

void Define(TClientDataSet& ds, TFieldType idType, int nameSize)
{
    ds.AddField("ID", idType);
    ds.AddField("NAME", ftString, nameSize);
    ds.AddField("WHEN", ftDate);
    ds.AddField("AMOUNT", ftCurrency);
    ds.CreateDataSet();
}

void Add(TClientDataSet& ds, int id, const char* name)
{
    ds.Append();
    ds.FieldByName("ID").SetAsInteger(id);
    if (name)
        ds.FieldByName("NAME").SetAsString(name);
    ds.FieldByName("WHEN").SetAsDateTime(45000 + id);
    ds.FieldByName("AMOUNT").SetAsVariant(Variant(id * 1.25));
    ds.Post();
}

std::string Rows(TClientDataSet& ds)
{
    std::string text;
    for (ds.First(); !ds.Eof(); ds.Next())
        for (int i = 0; i < ds.FieldCount(); ++i)
            text += ds.Fields(i).AsString() + (i + 1 < ds.FieldCount() ? "|" : "\n");
    return text;
}

// Same layout: values as stored; another (a narrower text, a float key):
// through Post. Either way the same rows, in the target's index order.
TEST(AppendRecords, SameRowsWhetherCopiedAsStoredOrThroughPost)
{
    struct Case {
        const char* name;
        TFieldType idType;
        int nameSize;
    };
    for (const Case c : {Case{"AsStored", ftInteger, 20}, Case{"ThroughPost", ftFloat, 17}}) {
        SCOPED_TRACE(c.name);
        TClientDataSet source, target;
        Define(source, ftInteger, 20);
        Define(target, c.idType, c.nameSize);
        target.SetIndexFieldNames("NAME");
        Add(target, 1, "m");
        Add(source, 3, "a texto del arena");
        Add(source, 2, nullptr);
        Add(source, 4, "z");
        source.Last();
        target.AppendRecords(source);
        EXPECT_EQ(target.RecNo(), 1);
        EXPECT_EQ(target.ChangeCount(), 4);
        EXPECT_EQ(source.RecNo(), 3);  // the source is only read
        EXPECT_EQ(Rows(target), "2||17/03/2023|2,5\n"
                                "3|a texto del arena|18/03/2023|3,75\n"
                                "1|m|16/03/2023|1,25\n"
                                "4|z|19/03/2023|5\n");
    }
}

TEST(AppendRecords, RefusesWhatPostWouldRefuseAndAnEditingTarget)
{
    TClientDataSet source, target;
    Define(source, ftInteger, 20);
    target.IndexDefs().Add("IxNombre", "NAME", {ixUnique});
    Define(target, ftInteger, 20);
    Add(source, 1, "uno");
    Add(source, 2, "dos");
    Add(source, 3, "uno");
    try {
        target.AppendRecords(source);
        ADD_FAILURE() << "sin excepción";
    } catch (const EDatabaseError& e) {
        EXPECT_STREQ(e.what(), "Violación de clave");
    }
    if (target.State() == dsInsert)
        target.Cancel();
    EXPECT_EQ(target.RecordCount(), 2);  // the rows before the one refused stay

    target.Append();
    EXPECT_THROW(target.AppendRecords(source), EDatabaseError);
}

}  // namespace
