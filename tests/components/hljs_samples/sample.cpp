/*
 * Feeds the highlighter comparison in tst_highlight.cpp, which reads it as text: a templated
 * summing class and a main with a raw string.
 */
#include <vector>
#include <string>

// 计算总和
template <typename T>
class Summer : public Base {
public:
    explicit Summer(std::vector<T> items) : items_(std::move(items)) {}
    T total() const {
        T sum{};
        for (const auto &x : items_) sum += x; /* block */
        return sum * 2.5f + 0x1F;
    }

private:
    std::vector<T> items_;  // tab-indented
};

int main(int argc, char **argv) {
    auto s = R"(raw "string")";
    return argc > 1 ? 0 : -1;
}
