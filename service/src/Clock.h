#pragma once

#include <atomic>
#include <cstdint>

namespace brindlow::service {

// Time source of every rule that depends on time (code expiry, send limits, locks, tokens),
// so that tests can move time instead of waiting for it.
class Clock {
public:
    virtual ~Clock() = default;
    virtual std::int64_t nowMillis() const = 0;
    std::int64_t nowSeconds() const { return nowMillis() / 1000; }
};

class SystemClock final : public Clock {
public:
    std::int64_t nowMillis() const override;
};

class ManualClock final : public Clock {
public:
    explicit ManualClock(std::int64_t startMillis = 1'700'000'000'000) : m_now(startMillis) {}
    std::int64_t nowMillis() const override { return m_now.load(); }
    void advanceMillis(std::int64_t delta) { m_now += delta; }
    void setMillis(std::int64_t value) { m_now = value; }

private:
    std::atomic<std::int64_t> m_now;
};

} // namespace brindlow::service
