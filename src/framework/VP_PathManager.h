// Keeps the address the host answers to request 71. It neither owns nor
// calls through it.
#pragma once

#include <cstdint>

class TPathManagerWrapper {
public:
    explicit TPathManagerWrapper(intptr_t PathManager) : PathManager(PathManager) {}
    intptr_t PathManager;
};
