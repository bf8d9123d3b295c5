#pragma once

#include <QString>
#include <QCoroTask>

// What a key test found: the key works; or it does not (refusal ""); or the service refused for a
// reason that is not the key's, told by refusal (the text to show).
struct KeyCheck {
    bool valid = false;
    QString refusal;
};

// Verifies a private model key; the completion client implements it (the chat package depends on
// this one, not the other way round).
class KeyVerifier {
public:
    virtual ~KeyVerifier() = default;
    virtual QCoro::Task<KeyCheck> setToken(QString key) = 0;
};
