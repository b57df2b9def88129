#include "server/ServerContext.h"

#include <atomic>
#include <cstdint>
#include <map>

namespace server {

namespace {

std::atomic<uint64_t> gNextContextId{1};

// Each thread's connections, one per server context, closed when the thread
// ends: worker threads come and go, and a connection must not outlive them.
// Keyed by a context number, not its address, which a later context may reuse.
// A context destroyed after its thread's connections (the process-wide
// embedded server at exit) finds tExited set and leaves them alone.
thread_local bool tExited = false;
struct ThreadConnectionMap {
    std::map<uint64_t, std::unique_ptr<DbConnection>> byContext;
    ~ThreadConnectionMap() { tExited = true; }
};
thread_local ThreadConnectionMap tConnections;

}  // namespace

struct ServerContext::ThreadConnections {
    uint64_t id = gNextContextId++;
};

ServerContext::ServerContext(ServerSettings settings)
    : settings_(std::move(settings)), connections_(std::make_unique<ThreadConnections>())
{
}

ServerContext::~ServerContext()
{
    DropDb();
}

DbConnection& ServerContext::Db()
{
    std::unique_ptr<DbConnection>& slot = tConnections.byContext[connections_->id];
    if (slot && slot->Broken())
        slot.reset();
    if (!slot) {
        std::unique_ptr<DbConnection> db = OpenDatabase(settings_.dbUri);
        db->SetStatementTimeout(settings_.statementTimeout);
        db->SetShortDateFormat(settings_.shortDateFormat);
        slot = std::move(db);
    }
    return *slot;
}

void ServerContext::DropDb()
{
    if (!tExited)
        tConnections.byContext.erase(connections_->id);
}

}  // namespace server
