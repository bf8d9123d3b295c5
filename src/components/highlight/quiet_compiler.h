#pragma once

// While one lives, the JavaScript engine's compiler keeps its style hints to itself: a bundle that
// loads (highlight.js, MathJax) draws hundreds of "used before its declaration" lines that say
// nothing about our app.
class QuietCompiler {
public:
    QuietCompiler();
    ~QuietCompiler();
    QuietCompiler(const QuietCompiler &) = delete;
    QuietCompiler &operator=(const QuietCompiler &) = delete;
};
