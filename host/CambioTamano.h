#pragma once
// The arithmetic of the resize exports, apart from any widget: the host
// passes its frame's size and the form may use all of it but the frame's
// caption strip (18 pixels) and side borders (2 pixels).

#include <cstdint>
#include <optional>
#include <string_view>

namespace host {

// What a widget accepts as a maximum size (QWIDGETSIZE_MAX).
constexpr int32_t kTamanoMaximoWidget = (1 << 24) - 1;

// Alto - 18 and Ancho - 2, kept between 0 and kTamanoMaximoWidget.
int32_t AltoMaximo(int32_t Alto);
int32_t AnchoMaximo(int32_t Ancho);

// A decimal integer with an optional sign and surrounding blanks; nothing
// for any other text or a value beyond 32 bits.
std::optional<int32_t> EnteroDecimal(std::u16string_view texto);

}  // namespace host
