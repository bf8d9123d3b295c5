#pragma once

// A disk that fills up half-way through a write, without a small file system: while a
// FileSizeLimit lives, no file of this process may grow beyond `bytes` (RLIMIT_FSIZE), and the
// kernel answers the write that crosses it with a short count instead of killing the process
// (SIGXFSZ ignored). Everything is put back when it goes.

#include <csignal>
#include <sys/resource.h>

class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        _ok = getrlimit(RLIMIT_FSIZE, &_saved) == 0;
        _oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = _saved;
        limited.rlim_cur = bytes;
        _ok = _ok && setrlimit(RLIMIT_FSIZE, &limited) == 0;
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &_saved);
        std::signal(SIGXFSZ, _oldHandler);
    }
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

    bool ok() const { return _ok; }

private:
    rlimit _saved{};
    void (*_oldHandler)(int) = nullptr;
    bool _ok = false;
};
