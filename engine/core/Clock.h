#pragma once

namespace engine {

// Where the frame loop reads the time, in seconds from any fixed start.
class Clock {
public:
    virtual ~Clock() = default;
    virtual double now() const = 0;
};

// The wall clock, for the shell.
class SteadyClock : public Clock {
public:
    double now() const override;
};

// A clock that moves only when told; tests step it exactly one frame at a time.
class ManualClock : public Clock {
public:
    static constexpr double kFrame = 1.0 / 60.0;
    double now() const override { return now_; }
    void advance(double seconds) { now_ += seconds; }

private:
    double now_ = 0.0;
};

}  // namespace engine
