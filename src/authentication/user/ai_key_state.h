#pragma once

#include <QString>

enum class KeyStatus {
    empty,     // no key
    exist,     // read from storage, not verified in this run
    success,   // just obtained or just verified
    checking,  // a private key is being verified
    error,     // verification failed
};

// A model key and where it stands; for `error` the value is the message shown.
struct AiKeyState {
    KeyStatus status = KeyStatus::empty;
    QString value;

    static AiKeyState emptyKey() { return {}; }
    bool usable() const { return status == KeyStatus::success || status == KeyStatus::exist; }
    bool operator==(const AiKeyState &) const = default;
};
