#pragma once
// While one lives, the read-only statements prepared on its connection
// see only what its ReadScope may read (DbConnection::ScopeReads). Ending
// it ends the scope; statements prepared under it must be destroyed first.

namespace server {

class ScopedReads {
public:
    virtual ~ScopedReads() = default;
    ScopedReads(const ScopedReads&) = delete;
    ScopedReads& operator=(const ScopedReads&) = delete;

protected:
    ScopedReads() = default;
};

}  // namespace server
