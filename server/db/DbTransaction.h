#pragma once
// RAII transaction: begins on construction; Commit() makes the work
// permanent; destruction without Commit() rolls it back (errors of that
// rollback are swallowed: the exception that unwinds matters more).

#include "server/db/DbConnection.h"

namespace server {

class DbTransaction {
public:
    explicit DbTransaction(DbConnection& db) : db_(db) { db_.Begin(); }
    ~DbTransaction()
    {
        if (open_) {
            try {
                db_.Rollback();
            } catch (...) {
            }
        }
    }
    DbTransaction(const DbTransaction&) = delete;
    DbTransaction& operator=(const DbTransaction&) = delete;

    void Commit()
    {
        db_.Commit();
        open_ = false;
    }

private:
    DbConnection& db_;
    bool open_ = true;
};

}  // namespace server
