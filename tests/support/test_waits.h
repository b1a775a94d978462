// Bounded waiting for tests: poll a condition until it holds or the time is up.
#pragma once
#include <functional>

namespace qvtest {

// Polls `condition` every 10 ms for at most `timeoutMs`; true as soon as it holds.
bool eventually(const std::function<bool()>& condition, int timeoutMs = 5000);

}  // namespace qvtest
