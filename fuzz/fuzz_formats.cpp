// Number and date texts both ways and Format, with masks and formats as
// templates and settings files carry them: parsing answers a value or our
// Spanish error, FormatFloat never raises, nothing reads or writes out of
// bounds or overflows.

#include "FuzzInput.h"

#include "platform/DateFormat.h"
#include "platform/Exception.h"
#include "platform/Format.h"
#include "platform/FormatSettings.h"
#include "platform/NumberFormat.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

// Takes exactly four bytes whatever their values, so a changed setting does not shift the input
// that follows.
plat::FormatSettings settings(FuzzInput& in)
{
    plat::FormatSettings fs;
    const uint8_t b = in.Byte();
    // The settings use separate bits: b = 21 (binary 10101) swaps the separators, leaves the date
    // separator, sets the time separator and gives currencyFormat 2.
    if (b & 1)
        std::swap(fs.decimalSeparator, fs.thousandSeparator);
    if (b & 2)
        fs.dateSeparator = '-';
    if (b & 4)
        fs.timeSeparator = '.';
    fs.currencyFormat = (b >> 3) & 3;
    fs.negCurrFormat = in.Byte() % 16;
    fs.currencyDecimals = in.Byte() % 5;
    // The cast makes half of the byte values negative: 200 becomes -56.
    fs.twoDigitYearCenturyWindow = static_cast<int8_t>(in.Byte());
    return fs;
}

// One byte picks the type and the following bytes fill the value; once the input is spent, Byte
// gives 0 and the result is an int32 zero.
plat::Variant argument(FuzzInput& in)
{
    switch (in.Byte() % 9) {
    case 0:
        return plat::Variant(in.Raw<int32_t>());
    case 1:
        return plat::Variant(in.Raw<int64_t>());
    case 2:
        return plat::Variant(in.Raw<int16_t>());
    case 3:
        return plat::Variant(in.Raw<double>());
    case 4:
        return plat::Variant(plat::Currency{in.Raw<int64_t>()});
    case 5:
        return plat::Variant::FromDate(in.Raw<double>());
    case 6:
        return plat::Variant(in.Byte() % 2 == 0);
    case 7:
        return plat::Variant(in.Text());
    default:
        return plat::Variant::Null();
    }
}

// Return values are ignored because the Try calls only have to come back; StrToFloat may refuse
// the text with EConvertError.
void parse(std::string_view text, const plat::FormatSettings& fs)
{
    long double x = 0;
    double d = 0;
    int64_t i = 0;
    int32_t n = 0;
    plat::TDateTime t = 0;
    plat::TryStrToFloat(text, x, fs);
    plat::TryStrToFloat(text, d);
    plat::TryStrToInt64(text, i);
    plat::TryStrToInt(text, n);
    plat::TryStrToDate(text, t, fs);
    plat::TryStrToTime(text, t, fs);
    plat::TryStrToDateTime(text, t, fs);
    try {
        plat::StrToFloat(text, fs);
    } catch (const plat::EConvertError&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    const uint8_t kind = in.Byte();
    plat::FormatSettings fs = settings(in);
    // This case stays outside the try, so an exception out of FormatFloat ends the run as a
    // finding instead of being swallowed.
    if (kind % 6 == 0) {
        // Read in its own statement because C++ leaves the order of argument evaluation open, and
        // the value must come off the input before the text.
        const auto value = in.Raw<long double>();
        plat::FormatFloat(in.Text(), value, fs);  // never raises
        return 0;
    }
    try {
        switch (kind % 6) {
        case 1: {
            const auto value = in.Raw<double>();
            fs.shortDateFormat = in.Text();
            fs.longTimeFormat = in.Text();
            plat::FormatDateTime(in.Text(), value, fs);
            break;
        }
        case 2: {
            const std::string format(in.Text());
            std::vector<plat::Variant> args;
            // The count is read once, before the arguments: 0 to 5 of them, whose number and types
            // need not match what the format asks for.
            for (int k = in.Byte() % 6; k > 0; --k)
                args.push_back(argument(in));
            plat::Format(format, args, fs);
            break;
        }
        case 3: {
            fs.shortDateFormat = in.Text();
            fs.timeAMString = in.Text();
            // Rest, unlike Text, does not stop at a zero byte, so the parsers also see texts with
            // zeros inside.
            parse(in.Rest(), fs);
            break;
        }
        case 4: {
            const auto value = in.Raw<long double>();
            plat::FloatToStrGeneral(value, 1 + in.Byte() % 18, fs);
            plat::FloatToStrFixed(value, in.Byte() % 19, in.Byte() % 2 == 0, fs);
            plat::FloatToStr(value, fs);
            break;
        }
        default: {
            const auto value = in.Raw<long double>();
            plat::RoundHalfEven(value);
            plat::Int(value);
            plat::Frac(value);
            plat::Trunc(value);
            plat::Round(value);
            plat::ExpandTwoDigitYear(static_cast<int8_t>(in.Byte()), static_cast<int8_t>(in.Byte()), in.Raw<int16_t>());
            plat::DateOrder(in.Rest());
        }
        }
    } catch (const plat::EConvertError&) {
    }
    return 0;
}
