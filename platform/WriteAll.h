#pragma once

// Writes every byte to a file descriptor, going on after interrupted and
// partial writes; false (errno set) when the system refuses.

#include <string_view>

namespace plat {

bool WriteAll(int fd, std::string_view data);

}  // namespace plat
