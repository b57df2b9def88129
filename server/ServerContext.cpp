#include "server/ServerContext.h"

#include <map>
#include <mutex>
#include <thread>

namespace server {

// Connections by thread: a request thread keeps its own for its whole
// life, so a call never waits for another thread's statement.
struct ServerContext::ThreadConnections {
    std::mutex mutex;
    std::map<std::thread::id, std::unique_ptr<DbConnection>> byThread;
};

ServerContext::ServerContext(ServerSettings settings)
    : settings_(std::move(settings)), connections_(std::make_unique<ThreadConnections>())
{
}

ServerContext::~ServerContext() = default;

DbConnection& ServerContext::Db()
{
    const std::thread::id self = std::this_thread::get_id();
    {
        std::lock_guard lock(connections_->mutex);
        const auto it = connections_->byThread.find(self);
        if (it != connections_->byThread.end())
            return *it->second;
    }
    // Opened outside the lock: a slow database must not hold up the
    // threads that already have their connection.
    std::unique_ptr<DbConnection> db = OpenDatabase(settings_.dbUri);
    db->SetStatementTimeout(settings_.statementTimeout);
    db->SetShortDateFormat(settings_.shortDateFormat);
    std::lock_guard lock(connections_->mutex);
    auto& slot = connections_->byThread[self];
    slot = std::move(db);
    return *slot;
}

void ServerContext::DropDb()
{
    std::unique_ptr<DbConnection> dropped;
    std::lock_guard lock(connections_->mutex);
    const auto it = connections_->byThread.find(std::this_thread::get_id());
    if (it == connections_->byThread.end())
        return;
    dropped = std::move(it->second);
    connections_->byThread.erase(it);
}

}  // namespace server
