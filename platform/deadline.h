// Deadline: a point in time a bounded wait must not pass, or none for a wait without
// limit; turns into the millisecond argument of poll(), rounded up so that a wait never
// ends before its time.
#pragma once
#include <chrono>

namespace qv {

class Deadline {
public:
    // `timeoutMs` from now; a negative value means no limit.
    static Deadline after(int timeoutMs) {
        Deadline d;
        d.limited_ = timeoutMs >= 0;
        if (d.limited_) d.at_ = Clock::now() + std::chrono::milliseconds(timeoutMs);
        return d;
    }

    bool passed() const { return limited_ && Clock::now() >= at_; }

    // Milliseconds to the deadline, rounded up (0 once passed); -1 when there is no limit.
    int pollTimeout() const {
        if (!limited_) return -1;
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(at_ - Clock::now());
        return left.count() > 0 ? int(left.count()) : 0;
    }

private:
    using Clock = std::chrono::steady_clock;
    bool limited_ = false;
    Clock::time_point at_{};
};

}  // namespace qv
