#pragma once
// One prepared statement of a DbConnection, with its parameters and, while
// it runs, its current row. Made only by DbConnection::Prepare; it refers
// to its connection, which must outlive it. One thread at a time.
//
// Use:
//     auto st = db.Prepare("SELECT NOM_EMPL FROM BI_EMPLE WHERE COD_EMPR = :EMPR");
//     st->Bind(1, plat::Variant(int16_t{1}));
//     for (bool row = st->Execute(); row; row = st->Next())
//         names.push_back(st->GetText(0));
//
// Failures raise plat::EDatabaseError with the backend's context in front
// ("SQLite: ...", "PostgreSQL: ..."). Reading a column of a kind that does
// not convert (text as a number, a text that is no date) raises too.

#include "platform/DateTime.h"
#include "platform/Variant.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace server {

// What a column holds, as declared by the table (or, for an expression
// without a declared type, as its value in the current row).
enum class ColumnKind { Null, Integer, Double, Text, Date, DateTime, Blob };

class DbStatement {
public:
    virtual ~DbStatement() = default;
    DbStatement(const DbStatement&) = delete;
    DbStatement& operator=(const DbStatement&) = delete;

    // Parameters, numbered from 1 in order of first appearance; the name of
    // a ":NAME" placeholder without the colon, "" for "?".
    const std::vector<std::string>& ParameterNames() const { return parameterNames_; }
    int ParameterCount() const { return static_cast<int>(parameterNames_.size()); }

    // Empty and Null bind SQL NULL; integer kinds an integer; Double and
    // Currency a double; Boolean 1 or 0; Date the ISO text of the date or
    // date-time; String its text. An array raises. Values stay bound
    // across executions until bound again.
    virtual void Bind(int position, const plat::Variant& value) = 0;
    virtual void BindBlob(int position, std::string_view bytes) = 0;
    // Binds values[i] to position i + 1; raises when the count differs.
    void BindAll(const std::vector<plat::Variant>& values);

    // Runs the statement from the start with the bound values. True when a
    // row is current; Next() moves to the following one, false at the end.
    virtual bool Execute() = 0;
    virtual bool Next() = 0;
    // Rows changed by the last INSERT, UPDATE or DELETE.
    virtual int64_t RowsAffected() const = 0;

    // Columns of the result, numbered from 0; names in upper case, as the
    // suite's engines give unquoted names.
    virtual int ColumnCount() const = 0;
    virtual std::string ColumnName(int column) const = 0;
    virtual ColumnKind Kind(int column) const = 0;

    // Values of the current row.
    virtual bool IsNull(int column) const = 0;
    virtual int64_t GetInt64(int column) const = 0;
    virtual double GetDouble(int column) const = 0;
    virtual std::string GetText(int column) const = 0;
    virtual plat::TDateTime GetDateTime(int column) const = 0;
    virtual std::string GetBlob(int column) const = 0;
    // The value by the column's kind: Null, Integer (Int64 beyond 32 bits),
    // Double, String, Date; a blob as a String of its bytes.
    plat::Variant GetVariant(int column) const;

protected:
    explicit DbStatement(std::vector<std::string> parameterNames) : parameterNames_(std::move(parameterNames)) {}
    // The context ("SQLite", "PostgreSQL") for messages raised here.
    virtual const char* Context() const = 0;
    void CheckPosition(int position) const;
    void CheckColumn(int column) const;

private:
    std::vector<std::string> parameterNames_;
};

}  // namespace server
