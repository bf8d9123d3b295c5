#pragma once

#include <QtGlobal>
#include <random>

// Draws of the product (proxy choice, copywriting variants, percentages); seedable for tests.
class Random {
public:
    Random();  // seeded from the OS
    explicit Random(quint32 seed) : _engine(seed) {}

    int nextInt(int bound);  // uniform in [0, bound); 0 when bound <= 0
    double nextDouble();     // uniform in [0, 1)

private:
    std::mt19937 _engine;
};
