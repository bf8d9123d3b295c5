#pragma once

// What the stream benches share: the services, the answer's text and events, the window's row
// observer, the request the controller is fed by, and the plain reader that is their floor.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "ai_chat/logic/ai_chat_bloc.h"
#include "ai_chat/repository/impl/chat_stream_request.h"
#include "ai_chat/views/message_list_model.h"
#include "app/globals.h"
#include "app/services.h"
#include "app/settings/deployment_settings.h"
#include "app/storage/db/local_db.h"
#include "support/fake_openai.h"
#include "support/test_services.h"

namespace stream_bench {

// The process's default services, as the app's controllers get them.
inline AppServices benchServices() {
    return AppServices{appPlatform(),      appClock(),    appRandom(),      appPreferences(), appToastSink(),
                       appAnalyticsSink(), testLocalDb(), testDeployment(), appSecrets(),     appConfigCache()};
}

// Mixed text: ASCII, CJK, an emoji ZWJ sequence, a quote and a line break (escaped in JSON).
inline const QString kPattern =
    QStringLiteral("Hello, 世界! \"quote\"\n👨‍👩‍👧 ok. The quick brown fox. ");

// Piece i of an endless answer: size characters, never starting or ending inside a surrogate pair
// (a lone surrogate would be escaped in the event and send every such step to the full parser).
inline QString piece(qsizetype i, int size) {
    QString out;
    qsizetype at = (i * size) % kPattern.size();
    if (kPattern.at(at).isLowSurrogate()) at = (at + 1) % kPattern.size();
    while (out.size() < size || (out.size() > 0 && out.back().isHighSurrogate())) {
        out += kPattern.at(at);
        at = (at + 1) % kPattern.size();
    }
    return out;
}

inline QByteArray event(const QString &text) {
    return FakeOpenAi::event(FakeOpenAi::step(text));
}

// The window's list model over the controller, with the roles each change names (all when none)
// read and held until the next change, as the row's delegate holds them.
struct RowObserver {
    std::unique_ptr<MessageListModel> model;
    QList<QVariant> shown;
    qsizetype rows = 0;
    void attach(AiChatBloc &bloc) {
        model = std::make_unique<MessageListModel>(benchServices(), &bloc);
        QObject::connect(model.get(), &QAbstractItemModel::dataChanged, model.get(),
                         [this](const QModelIndex &at, const QModelIndex &, const QList<int> &roles) {
                             ++rows;
                             shown.clear();
                             for (int role : roles.isEmpty() ? model->roleNames().keys() : roles)
                                 shown << model->data(at, role);
                         });
    }
};

// No stream is stopped here, so no notice is ever shown.
inline RecordingToastSink streamToasts;

inline ChatStreamRequest requestFor(AiChatBloc &bloc) {
    return ChatStreamRequest(Toast(streamToasts), ChatContext{ChatEntry::user(QStringLiteral("写一篇长文"))}, 1.0, 20,
                             1 << 30, {}, [&bloc](const ChatProgress &p) { bloc.onChatProcessing(p, 1); });
}

// A plain reader: the content value of each "data: " line, copied out in runs between escapes
// (\uXXXX as UTF-8); a line cut between reads waits for the rest.
class MinimalReader {
public:
    void feed(const char *data, size_t size) {
        if (_partial.empty()) {
            scan(data, data + size);
            return;
        }
        std::string buffer;
        buffer.swap(_partial);
        buffer.append(data, size);
        scan(buffer.data(), buffer.data() + buffer.size());
    }
    std::string text;

private:
    void scan(const char *p, const char *end) {
        while (p < end) {
            const auto *newline = static_cast<const char *>(std::memchr(p, '\n', size_t(end - p)));
            if (!newline) {
                _partial.assign(p, end);
                return;
            }
            line(p, newline);
            p = newline + 1;
        }
    }
    void line(const char *p, const char *end) {
        static constexpr std::string_view kKey = "\"content\":\"";
        if (end - p < 6 || std::memcmp(p, "data: ", 6) != 0) return;
        const size_t at = std::string_view(p, size_t(end - p)).find(kKey);
        if (at == std::string_view::npos) return;
        for (p += at + kKey.size(); p < end;) {
            const char *run = p;
            p = runEnd(p, end);
            text.append(run, p);
            if (p + 1 >= end || *p == '"') return;
            const char c = p[1];
            p += 2;
            if (c == 'n') {
                text += '\n';
            } else if (c == 't') {
                text += '\t';
            } else if (c == 'u' && end - p >= 4) {
                const unsigned v = unsigned(std::strtoul(std::string(p, 4).c_str(), nullptr, 16));
                p += 4;
                if (v < 0x80) {
                    text += char(v);
                } else if (v < 0x800) {
                    text += char(0xc0 | (v >> 6));
                    text += char(0x80 | (v & 0x3f));
                } else {
                    text += char(0xe0 | (v >> 12));
                    text += char(0x80 | ((v >> 6) & 0x3f));
                    text += char(0x80 | (v & 0x3f));
                }
            } else {
                text += c;
            }
        }
    }
    // The first quote or backslash from p on (end when none), found by memchr, so the floor does
    // not hang on how the compiler lays out a byte loop.
    static const char *runEnd(const char *p, const char *end) {
        const auto *quote = static_cast<const char *>(std::memchr(p, '"', size_t(end - p)));
        const char *stop = quote ? quote : end;
        const auto *escape = static_cast<const char *>(std::memchr(p, '\\', size_t(stop - p)));
        return escape ? escape : stop;
    }
    std::string _partial;
};

}  // namespace stream_bench
