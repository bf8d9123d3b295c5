/*
 * Plain value types for the spell gallery: a page holds a list of entries, both convert to and
 * from JSON through their own fromJson and toJson, and the defaulted equality compares them field
 * by field.
 */
#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

// One registered spell (a shared generated page).
struct AutoCodeExample {
    QString userId;
    QString title;
    QString contentUrl;
    QString mainPrompt;
    QString md5;
    QString useModel;

    static AutoCodeExample fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
    bool operator==(const AutoCodeExample &) const = default;
};

// One page of the spell gallery.
struct AutoCodeExampleModel {
    QList<AutoCodeExample> autoCodeExampleList;
    qint64 size = 0;
    qint64 page = 0;

    static AutoCodeExampleModel fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
    bool operator==(const AutoCodeExampleModel &) const = default;
};
