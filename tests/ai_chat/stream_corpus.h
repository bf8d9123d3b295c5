#pragma once

// Stream bodies as model services send them (tests/ai_chat/stream_corpus): each NAME.sse holds the
// body's bytes, NAME.expected.json what the reader makes of it:
//   result  "answer" (the body's text is the answer), "::::||cancel::::||" (the text that arrived is
//           kept and charged with a notice), or the error marker that ends the request
//   answer  the text kept ("" for an error marker)
//   reasoning  the model's thinking kept beside it (reasoning_content, reasoning or a leading
//           <think>; absent for none)
//   cost    its cost in token units for the question "hi" at 1 unit per character (0 for a marker)
//   notice  the error toast shown beside a kept answer ("" for none)

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QString>

struct CorpusBody {
    QString name;
    QByteArray bytes;
    QString result;
    QString answer;
    QString reasoning;
    int cost = 0;
    QString notice;
};

inline QList<CorpusBody> streamCorpus() {
    const QDir dir(QStringLiteral(XINGYU_SOURCE_DIR "/tests/ai_chat/stream_corpus"));
    QList<CorpusBody> out;
    for (const QString &file : dir.entryList({QStringLiteral("*.sse")}, QDir::Files, QDir::Name)) {
        CorpusBody body;
        body.name = file.chopped(4);
        QFile sse(dir.filePath(file));
        QFile expected(dir.filePath(body.name + QStringLiteral(".expected.json")));
        if (!sse.open(QIODevice::ReadOnly) || !expected.open(QIODevice::ReadOnly)) return {};
        body.bytes = sse.readAll();
        const QJsonObject e = QJsonDocument::fromJson(expected.readAll()).object();
        body.result = e.value(QLatin1String("result")).toString();
        body.answer = e.value(QLatin1String("answer")).toString();
        body.reasoning = e.value(QLatin1String("reasoning")).toString();
        body.cost = e.value(QLatin1String("cost")).toInt();
        body.notice = e.value(QLatin1String("notice")).toString();
        out.append(body);
    }
    return out;
}
