#pragma once
// A small set of enumerators, written at call sites the way the platform
// writes its sets: ds.Locate("A;B", v, {loCaseInsensitive, loPartialKey}).
// The enumerators must lie in 0..31.

#include <cstdint>
#include <initializer_list>

namespace plat {

template <typename E>
class EnumSet {
public:
    constexpr EnumSet() = default;
    constexpr EnumSet(std::initializer_list<E> items)
    {
        for (E e : items)
            Include(e);
    }

    constexpr bool Contains(E e) const { return (bits_ & bit(e)) != 0; }
    constexpr EnumSet& Include(E e)
    {
        bits_ |= bit(e);
        return *this;
    }
    constexpr EnumSet& Exclude(E e)
    {
        bits_ &= ~bit(e);
        return *this;
    }
    constexpr bool IsEmpty() const { return bits_ == 0; }
    friend constexpr bool operator==(EnumSet, EnumSet) = default;

private:
    static constexpr uint32_t bit(E e) { return uint32_t{1} << static_cast<unsigned>(e); }
    uint32_t bits_ = 0;
};

}  // namespace plat
