#pragma once

#include <QString>
#include <QCoroTask>

// Verifies a private model key; the completion client implements it (the chat package depends on
// this one, not the other way round).
class KeyVerifier {
public:
    virtual ~KeyVerifier() = default;
    virtual QCoro::Task<bool> setToken(QString key) = 0;
};
