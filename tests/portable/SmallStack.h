// Runs a test body on a thread with a small stack, to show that a parser
// refuses deep input before its recursion could overflow the stack.
#pragma once

#include <functional>

namespace vexa::test {

// Runs `body` on a new thread whose stack is `bytes` large and waits for it;
// false when no thread could be started.
bool RunOnSmallStack(const std::function<void()>& body, unsigned bytes);

}  // namespace vexa::test
