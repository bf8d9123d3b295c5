#include "app/platform/random.h"

#include <cmath>

Random::Random() {
    std::random_device device;
    std::seed_seq seq{device(), device(), device(), device()};
    _engine.seed(seq);
}

int Random::nextInt(int bound) {
    if (bound <= 0) return 0;
    return std::uniform_int_distribution<int>(0, bound - 1)(_engine);
}

double Random::nextDouble() {
    const double value = std::uniform_real_distribution<double>(0.0, 1.0)(_engine);
    // libstdc++ can round up to exactly 1.0; callers rely on the open upper bound.
    return value < 1.0 ? value : std::nextafter(1.0, 0.0);
}
