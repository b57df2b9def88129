#include "server/db/DbStatement.h"

#include "platform/Exception.h"

#include <limits>

namespace server {

void DbStatement::BindAll(const std::vector<plat::Variant>& values)
{
    if (values.size() != parameterNames_.size())
        throw plat::EDatabaseError(std::string(Context()) + ": la sentencia espera " +
                                   std::to_string(parameterNames_.size()) + " parámetros y recibió " +
                                   std::to_string(values.size()));
    for (std::size_t i = 0; i < values.size(); ++i)
        Bind(static_cast<int>(i) + 1, values[i]);
}

plat::Variant DbStatement::GetVariant(int column) const
{
    if (IsNull(column))
        return plat::Variant::Null();
    switch (Kind(column)) {
    case ColumnKind::Null:
        return plat::Variant::Null();
    case ColumnKind::Integer: {
        const int64_t value = GetInt64(column);
        if (value >= std::numeric_limits<int32_t>::min() && value <= std::numeric_limits<int32_t>::max())
            return plat::Variant(static_cast<int32_t>(value));
        return plat::Variant(value);
    }
    case ColumnKind::Double:
        return plat::Variant(GetDouble(column));
    case ColumnKind::Date:
    case ColumnKind::DateTime:
        return plat::Variant::FromDate(GetDateTime(column));
    case ColumnKind::Blob:
        return plat::Variant(GetBlob(column));
    case ColumnKind::Text:
        break;
    }
    return plat::Variant(GetText(column));
}

void DbStatement::CheckPosition(int position) const
{
    if (position < 1 || position > ParameterCount())
        throw plat::EDatabaseError(std::string(Context()) + ": el parámetro " + std::to_string(position) +
                                   " no existe (la sentencia tiene " + std::to_string(ParameterCount()) + ")");
}

void DbStatement::CheckColumn(int column) const
{
    if (column < 0 || column >= ColumnCount())
        throw plat::EDatabaseError(std::string(Context()) + ": la columna " + std::to_string(column) +
                                   " no existe (el resultado tiene " + std::to_string(ColumnCount()) + ")");
}

}  // namespace server
