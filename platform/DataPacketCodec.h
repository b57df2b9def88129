#pragma once
// Value encodings of the XML data packet: how each field kind is written in
// a ROW attribute and read back, the attribute escapes and the mangling of
// field names into attribute names. Pure functions, no locale.
//
// Parse* return false on malformed text and leave `out` unspecified; the
// *Value forms raise EDatabaseError "Valor '<texto>' no válido para el campo
// '<campo>' (<tipo>)" instead. Append* add to the caller's buffer.

#include "platform/DateTime.h"
#include "platform/Variant.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace plat::packet {

// --- reading ---------------------------------------------------------------

bool ParseDate(std::string_view text, TDateTime& out);      // YYYYMMDD
bool ParseTime(std::string_view text, TDateTime& out);      // HH:MM:SS[mmm]
bool ParseDateTime(std::string_view text, TDateTime& out);  // YYYYMMDD[THH:MM:SS[mmm]]
bool ParseBoolean(std::string_view text, bool& out);        // by the first letter: T / F
bool ParseInteger(std::string_view text, int64_t& out);     // optional '-', decimal digits
bool ParseFloat(std::string_view text, double& out);        // '.' decimal mark, optional exponent
bool ParseCurrency(std::string_view text, Currency& out);   // exact up to four decimals
// Standard alphabet with padding; line breaks and blanks are skipped.
bool ParseBase64(std::string_view text, std::string& out);
// An attribute value as an XML reader sees it: the five entities and every
// decimal or hexadecimal character reference replaced, raw tabs and line
// ends read as blanks; false on any other '&'.
bool Unescape(std::string_view text, std::string& out);

[[noreturn]] void ThrowBadValue(std::string_view text, std::string_view field, std::string_view kind);

TDateTime DateValue(std::string_view text, std::string_view field);
TDateTime TimeValue(std::string_view text, std::string_view field);
TDateTime DateTimeValue(std::string_view text, std::string_view field);
bool BooleanValue(std::string_view text, std::string_view field);
int64_t IntegerValue(std::string_view text, std::string_view field);
double FloatValue(std::string_view text, std::string_view field);
Currency CurrencyValue(std::string_view text, std::string_view field);
std::string Base64Value(std::string_view text, std::string_view field);

// --- writing ---------------------------------------------------------------

void AppendDate(std::string& out, TDateTime value);      // the time of day is dropped
void AppendTime(std::string& out, TDateTime value);      // the date is dropped
void AppendDateTime(std::string& out, TDateTime value);  // YYYYMMDD alone at midnight
void AppendBoolean(std::string& out, bool value);
void AppendInteger(std::string& out, int64_t value);
// Shortest text that reads back as the same double (at most 17 digits);
// plain notation for everyday magnitudes, an exponent for the others.
void AppendFloat(std::string& out, double value);
void AppendCurrency(std::string& out, Currency value);  // exact, no trailing zeros
void AppendBase64(std::string& out, std::string_view bytes);
// Attribute value escapes; control characters become character references
// so that line breaks survive attribute-value normalisation.
void AppendEscaped(std::string& out, std::string_view text);

// --- names -----------------------------------------------------------------

// The attribute name that carries a field: characters an XML name cannot
// hold become '_' (a leading digit, '-' or '.' too). Equal to the field
// name when it is already a valid name; then no `fieldname` is written.
std::string AttrName(std::string_view fieldName);

}  // namespace plat::packet
