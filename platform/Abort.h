#pragma once
// The silent exception: a Before... handler throws it (Abort()) to cancel
// the operation it guards. The dataset lets it through unchanged, and the
// error display of the forms ignores it.

#include "platform/Exception.h"

namespace plat {

class EAbort : public Exception {
public:
    EAbort() : Exception("Operación abortada") {}
};

[[noreturn]] inline void Abort() { throw EAbort(); }

}  // namespace plat
