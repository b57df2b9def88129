// Memo texts of a template: any text either parses, as a memo and as a
// bare expression, or raises our Spanish error; what parses evaluates
// against a small context with no error but ours.

#include "report/ReportExpression.h"

#include "platform/Exception.h"
#include "platform/TClientDataSet.h"
#include "platform/TField.h"

#include <cstdint>
#include <string_view>

namespace {

class Context final : public rpt::ExprContext {
public:
    Context()
    {
        ds_.AddField("NOM", plat::ftString, 20);
        ds_.AddField("VAL", plat::ftFloat);
        ds_.CreateDataSet();
        ds_.Append();
        ds_.FieldByName("NOM").SetAsString(" Ana ");
        ds_.FieldByName("VAL").SetAsFloat(-2.5);
        ds_.Post();
    }

    const plat::TField& Field(const rpt::ExprNode& node) override
    {
        // Any name but NOM falls back to VAL, so a field name the memo invents still finds a
        // field.
        return ds_.FieldByName(node.field == "NOM" ? "NOM" : "VAL");
    }
    plat::Variant Variable(const std::string& name) override
    {
        // The name's length picks the value type: "ABC" gives its own text, "AB" gives 1.5.
        return name.size() % 2 ? plat::Variant(name) : plat::Variant(1.5);
    }
    int Page() const override { return 3; }
    // A fixed moment, a quarter into its day (06:00), keeps a run repeatable for the same input.
    plat::TDateTime Now() const override { return 46000.25; }
    int Count(const std::string&) const override { return 7; }

private:
    plat::TClientDataSet ds_{"ds"};
};

void EvaluateAll(const rpt::MemoText& memo, Context& context)
{
    for (const rpt::MemoPart& part : memo.Parts()) {
        if (!part.expr)
            continue;
        // Caught per part, so one failing expression does not keep the later parts from being
        // evaluated.
        try {
            const rpt::ExprValue v = rpt::Evaluate(*part.expr, context);
            (void)v.value.ToText();
        } catch (const plat::Exception&) {
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Built on the first input and reused for later ones, so evaluation must leave its row as it
    // is.
    static Context context;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        int slots = 0;
        rpt::ParseExpression(text, slots);
    } catch (const plat::Exception&) {
    }
    // A separate try with its own slot count: text refused as a bare expression can still parse as
    // a memo.
    try {
        int slots = 0;
        EvaluateAll(rpt::MemoText::Parse(text, slots), context);
    } catch (const plat::Exception&) {
    }
    return 0;
}
