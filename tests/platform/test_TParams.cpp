/*
 * Checks named parameters and their list: lookup, null values, types taken from a value, copying
 * and comparison. A parameter created in a list is filled through the reference returned, then
 * found again by name.
 */
#include "platform/Exception.h"
#include "platform/TParams.h"

#include <gtest/gtest.h>

#include <string>

using namespace plat;

namespace {

TEST(Params, LookupIgnoresCaseAndMissingNamesRaise)
{
    TParams params;
    params.CreateParam(ftSmallint, "P_COD_EMPR").SetAsSmallInt(3);
    params.CreateParam(ftString, "TP_SERV");
    EXPECT_EQ(params.Count(), 2);
    EXPECT_EQ(params.ParamByName("p_cod_empr").AsInteger(), 3);
    // Both ways lead to the same object, not to a copy. FindParam returns nullptr for an unknown
    // name, where ParamByName raises.
    EXPECT_EQ(&params.Items(1), params.FindParam("tp_serv"));
    EXPECT_EQ(params.FindParam("X"), nullptr);
    try {
        params.ParamByName("PCODEMPR");
        ADD_FAILURE();
    } catch (const EDatabaseError& e) {
        EXPECT_STREQ(e.what(), "Parámetro 'PCODEMPR' no encontrado");
    }
}

TEST(Params, NullReadsAsZeroValues)
{
    TParam p("X", ftFloat);
    EXPECT_TRUE(p.IsNull());
    EXPECT_EQ(p.AsString(), "");
    EXPECT_EQ(p.AsInteger(), 0);
    EXPECT_EQ(p.AsFloat(), 0.0);
    p.SetAsFloat(1.5);
    EXPECT_FALSE(p.IsNull());
    EXPECT_EQ(p.AsString(), "1,5");
    p.Clear();
    EXPECT_TRUE(p.IsNull());
    p.SetValue(Variant());  // Empty is null too
    EXPECT_TRUE(p.IsNull());
}

// A parameter without a type takes that of its first value; one declared as float stays float when
// given a small integer.
TEST(Params, ValueOfUnknownTypeSetsTheType)
{
    TParam p("X");
    p.SetValue(Variant(int16_t{5}));
    EXPECT_EQ(p.DataType, ftSmallint);
    TParam q("Y", ftFloat);
    q.SetValue(Variant(int16_t{5}));
    EXPECT_EQ(q.DataType, ftFloat);
}

// Values travel by name, ignoring case: "empl" receives 1001, "OTRO" has no match and keeps "x",
// and the unmatched "EMPR" raises nothing.
TEST(Params, AssignValuesByNameAndCompare)
{
    TParams a, b;
    a.CreateParam(ftSmallint, "EMPR").SetAsSmallInt(1);
    a.CreateParam(ftFloat, "EMPL").SetAsFloat(1001);
    b.CreateParam(ftFloat, "empl");
    b.CreateParam(ftString, "OTRO").SetAsString("x");
    b.AssignValues(a);
    EXPECT_EQ(b.ParamByName("EMPL").AsFloat(), 1001.0);
    EXPECT_EQ(b.ParamByName("OTRO").AsString(), "x");
    TParams copy = a;
    EXPECT_TRUE(copy == a);
    copy.ParamByName("EMPL").SetAsFloat(1002);
    EXPECT_FALSE(copy == a);
    EXPECT_EQ(a.ParamByName("EMPL").AsFloat(), 1001.0);  // a deep copy
    copy.Clear();
    EXPECT_EQ(copy.Count(), 0);
}

}  // namespace
