/*
 * Counts the registered controls whose Activo is on.
 */
#include "services/qt/TVLngGdControlList.h"

#include <algorithm>

int TVLngGdControlList::CountActivos() const
{
    return static_cast<int>(std::count_if(items_.begin(), items_.end(), [](const auto& i) { return i.Activo; }));
}
