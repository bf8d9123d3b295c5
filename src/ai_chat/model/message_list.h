#pragma once

#include <QList>
#include <iterator>
#include <memory>
#include <optional>

#include "ai_chat/model/growing_text.h"
#include "ai_chat/model/message.h"

// The messages of a conversation in display order, read like a QList<Message>. The last message
// can be replaced without copying the others (withLast), and an answer still streaming in is held
// with its growing text (withStreamingLast), so the state change after each received piece costs
// the piece, whatever the length of the conversation and of the answer.
//
// Telling which message changed: changedInPlace (previous, current) of two lists gives, at no
// cost, the index of the one message that changed in its place with the same generateId, or
// nothing when the list changed otherwise (then compare as usual).
//
// Reading a streaming message (at, last, iteration, toList) shows it as an ordinary Message; its
// content is made from the growing text once per state that is read, and the next piece then
// copies the whole text. Observers that run on every state read size(), lastHeader() and
// streamingText() only. There is no conversion to or from QList<Message>: a copy of the whole
// conversation is always spelled out (toList).
class MessageList {
public:
    MessageList() = default;
    explicit MessageList(QList<Message> messages) : _list(std::move(messages)) {}

    qsizetype size() const { return _list.size(); }
    bool isEmpty() const { return _list.isEmpty(); }
    const Message &at(qsizetype i) const { return _last && i == _list.size() - 1 ? _last->message() : _list.at(i); }
    const Message &operator[](qsizetype i) const { return at(i); }
    const Message &first() const { return at(0); }
    const Message &last() const { return at(size() - 1); }
    // The last message, with an empty content while it streams (nothing is copied).
    const Message &lastHeader() const { return _last ? _last->header : _list.last(); }
    // The text of the last message while it streams; null otherwise.
    const GrowingText *streamingText() const { return _last && _last->text ? &*_last->text : nullptr; }
    // The reasoning of the last message while it streams; null otherwise (or when it has none).
    const GrowingText *streamingReasoning() const {
        return _last && _last->reasoning && !_last->reasoning->isEmpty() ? &*_last->reasoning : nullptr;
    }

    // A copy of the whole conversation (it detaches every message when the last one changed).
    QList<Message> toList() const;

    // A copy whose last message is replaced (appended when the list is empty).
    MessageList withLast(Message message) const;
    // The same, for an answer still streaming in: header is the message without its content and
    // reasoning, which come as growing texts.
    MessageList withStreamingLast(Message header, GrowingText text, GrowingText reasoning = {}) const;

    static std::optional<qsizetype> changedInPlace(const MessageList &before, const MessageList &after);

    bool operator==(const MessageList &other) const;

    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Message;
        using difference_type = qsizetype;
        using pointer = const Message *;
        using reference = const Message &;
        const_iterator() = default;
        const_iterator(const MessageList *list, qsizetype i) : _list(list), _i(i) {}
        reference operator*() const { return _list->at(_i); }
        pointer operator->() const { return &_list->at(_i); }
        const_iterator &operator++() {
            ++_i;
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator before = *this;
            ++_i;
            return before;
        }
        bool operator==(const const_iterator &other) const { return _i == other._i; }

    private:
        const MessageList *_list = nullptr;
        qsizetype _i = 0;
    };
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

private:
    // The replaced last message; _list keeps the one it replaced until the list is rebuilt.
    struct Last {
        Message header;                   // the whole message, or without content while streaming
        std::optional<GrowingText> text;  // the streaming content
        std::optional<GrowingText> reasoning;
        mutable std::optional<Message> shown;
        const Message &message() const;
    };

    QList<Message> _list;
    std::shared_ptr<const Last> _last;
};
