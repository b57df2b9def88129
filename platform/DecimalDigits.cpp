/*
 * Splits a number into a sign, decimal digits and a decimal exponent, and rounds on the digits as
 * text. Of fills all three, both Round methods go through keep, and the digit readers find the
 * point from the exponent. Rounding alters the object, so it must come before reading.
 */
#include "platform/DecimalDigits.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace plat {

DecimalDigits DecimalDigits::Of(long double value)
{
    DecimalDigits d;
    d.negative_ = std::signbit(value);
    if (value == 0 || IsSpecial(value))
        return d;
    // 18 significant digits, "d.ddddddddddddddddde±x". A value that is
    // exactly a double (any field's value) gets them from the double's own
    // conversion: exact and correctly rounded as printf's, and far quicker.
    char buf[64];
    const long double magnitude = std::fabs(value);
    if (const auto asDouble = static_cast<double>(magnitude); static_cast<long double>(asDouble) == magnitude)
        *std::to_chars(buf, buf + sizeof buf - 1, asDouble, std::chars_format::scientific, 17).ptr = '\0';
    else
        std::snprintf(buf, sizeof buf, "%.17Le", magnitude);
    d.digits_ += buf[0];
    const char* p = buf + 2;
    while (*p >= '0' && *p <= '9')
        d.digits_ += *p++;
    // exponent_ counts from a point before the first digit, one place left of the scientific form:
    // 1234.5 prints with e+03 and becomes 12345 with exponent 4.
    d.exponent_ = std::atoi(p + 1) + 1;
    while (!d.digits_.empty() && d.digits_.back() == '0')
        d.digits_.pop_back();
    return d;
}

bool DecimalDigits::IsSpecial(long double value)
{
    return !std::isfinite(value);
}

std::string DecimalDigits::SpecialText(long double value)
{
    if (std::isnan(value))
        return "NAN";
    return value < 0 ? "-INF" : "INF";
}

void DecimalDigits::RoundToDecimals(int decimals)
{
    if (!IsZero())
        keep(exponent_ + decimals);
}

void DecimalDigits::RoundToSignificant(int count)
{
    if (!IsZero())
        keep(count);
}

void DecimalDigits::keep(int count)
{
    if (count >= static_cast<int>(digits_.size()))
        return;
    // The value is under a tenth of the last kept place, so it cannot round up: 0.004 to one
    // decimal gives -2 + 1 = -1.
    if (count < 0) {
        digits_.clear();
        exponent_ = 0;
        return;
    }
    const bool up = digits_[static_cast<std::size_t>(count)] >= '5';
    digits_.resize(static_cast<std::size_t>(count));
    if (up) {
        int i = count - 1;
        while (i >= 0 && digits_[static_cast<std::size_t>(i)] == '9')
            digits_[static_cast<std::size_t>(i--)] = '0';
        if (i >= 0) {
            ++digits_[static_cast<std::size_t>(i)];
        } else {
            // Reached when the carry runs off the front: 999.5 to no decimals becomes 1000 with
            // exponent 4. With count 0, 0.005 to two decimals becomes 0.01.
            digits_.insert(digits_.begin(), '1');
            ++exponent_;
        }
    }
    while (!digits_.empty() && digits_.back() == '0')
        digits_.pop_back();
    if (digits_.empty())
        exponent_ = 0;
}

std::string DecimalDigits::IntegerDigits() const
{
    if (exponent_ <= 0)
        return {};
    std::string out = digits_.substr(0, static_cast<std::size_t>(exponent_));
    out.resize(static_cast<std::size_t>(exponent_), '0');
    return out;
}

std::string DecimalDigits::FractionDigits(int count) const
{
    std::string out;
    out.reserve(static_cast<std::size_t>(count > 0 ? count : 0));
    for (int k = 0; k < count; ++k) {
        // Below zero it stands for a zero after the point: 0.05 has exponent -1, so k = 0 gives
        // '0' and k = 1 gives '5'.
        const int index = exponent_ + k;  // position of 10^-(k+1) in digits_
        out += index >= 0 && index < static_cast<int>(digits_.size()) ? digits_[static_cast<std::size_t>(index)] : '0';
    }
    return out;
}

}  // namespace plat
