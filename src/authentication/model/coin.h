#pragma once

#include <QString>

// The two balances of a user: free coins refilled daily and permanent coins.
struct Coin {
    qint64 coin = 0;     // free daily coins
    qint64 coinVip = 0;  // permanent coins (a charge may report it negative; storage keeps 0)

    QString toString() const {
        return QStringLiteral("免费屿值: ") + QString::number(coin) + QStringLiteral(", 永久屿值: ") +
               QString::number(coinVip);
    }
    bool operator==(const Coin &) const = default;
};
