#pragma once
// The decimal digits of a finite value, as the runtime's conversion of an
// extended gives them (18 significant digits), and the rounding half away
// from zero that masks, Format and FloatToStr apply to those digits. Shared
// by the number routines; not meant for callers outside platform/.

#include <string>

namespace plat {

class DecimalDigits {
public:
    // NaN and infinities are the caller's business (see IsSpecial/SpecialText).
    static DecimalDigits Of(long double value);

    static bool IsSpecial(long double value);
    static std::string SpecialText(long double value);  // "NAN", "INF", "-INF"

    // Half away from zero, at `decimals` digits after the point or at
    // `count` significant digits. A carry may add an integer digit.
    void RoundToDecimals(int decimals);
    void RoundToSignificant(int count);

    bool IsZero() const { return digits_.empty(); }
    bool IsNegative() const { return negative_ && !IsZero(); }
    // value = 0.<digits> x 10^Exponent(); 0 for zero.
    int Exponent() const { return exponent_; }
    const std::string& Digits() const { return digits_; }

    // The digits before the point, without leading zeros ("" below 1).
    std::string IntegerDigits() const;
    // Exactly `count` digits after the point (zeros past the last digit).
    std::string FractionDigits(int count) const;

private:
    void keep(int count);

    bool negative_ = false;
    std::string digits_;  // no leading or trailing zeros
    int exponent_ = 0;
};

}  // namespace plat
