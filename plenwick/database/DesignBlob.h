// The database side of templates kept as blobs: a connection of the `sql` layer seen by the
// design model's blob read (statements with bound keys, identifiers quoted by the server).
#pragma once

#include "shared/design/DesignFile.h"

#include <memory>

namespace sql
{
class Server;
}

/// The design model's view of `server`, which it keeps alive.
std::shared_ptr<DesignBlobConnection> MakeDesignBlobConnection(std::shared_ptr<sql::Server> server);
