#pragma once

#include <unistd.h>

#include "support/owned.hpp"

namespace vellumar {

// An open file descriptor, closed when it goes.
using OwnedFd = Owned<int, ::close, -1>;

}  // namespace vellumar
