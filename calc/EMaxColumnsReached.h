#pragma once
// Raised by the spreadsheet export when a listing needs more columns than
// the detected spreadsheet version holds: "El número máximo de columnas (%d)
// ha sido alcanzado.", prefixed like every failure while writing.

#include "platform/Exception.h"

class EMaxColumnsReached : public plat::Exception {
public:
    using plat::Exception::Exception;
};
