#pragma once

#include <functional>

#include "platform/core/AtomicFolderWriter.h"

// Runs work in a child process that is killed (SIGKILL: nothing of it runs
// any more) before its k-th folder operation (every one of
// CAtomicFolderWriter's but the flushes), for k = 1, 2, ... until a run
// completes: prepare() sets the scene before each run, check(k) looks at
// what the killed run left. base answers the operations that go ahead (no
// exchange of folders, say). Returns the number of kill points.
int KillAtEveryFolderStep(const std::function<void()>& prepare, const std::function<void()>& work,
                          const std::function<void(int k)>& check, const FolderFaultHook& base = {});
