/*
 * Keeps the last message apart from the list, so replacing it or streaming into it leaves the
 * shared list storage untouched. Once a separate last exists, it overrides the list's own final
 * entry, which may be outdated.
 */
#include "ai_chat/model/message_list.h"

const Message &MessageList::Last::message() const {
    if (!text) return header;
    // Built on first request and reused, so the streamed text is converted once per Last.
    if (!shown) {
        shown = header;
        shown->content = text->toString();
        if (reasoning && !reasoning->isEmpty()) shown->reasoning = reasoning->toString();
    }
    return *shown;
}

QList<Message> MessageList::toList() const {
    if (!_last) return _list;
    QList<Message> out = _list;
    // Writing here detaches out; _list keeps its old entry.
    out.last() = _last->message();
    return out;
}

MessageList MessageList::withLast(Message message) const {
    MessageList next = *this;
    // With no entry to override, the message goes into the list itself.
    if (next._list.isEmpty()) {
        next._list.append(std::move(message));
        next._last.reset();
        return next;
    }
    next._last = std::make_shared<const Last>(Last{std::move(message), std::nullopt, std::nullopt, std::nullopt});
    return next;
}

MessageList MessageList::withStreamingLast(Message header, GrowingText text, GrowingText reasoning) const {
    header.content.clear();
    header.reasoning.clear();
    if (_list.isEmpty()) {
        MessageList next;
        // The list needs an entry for its size to be 1; header is copied here before it is moved
        // below.
        next._list.append(header);
        next._last =
            std::make_shared<const Last>(Last{std::move(header), std::move(text), std::move(reasoning), std::nullopt});
        return next;
    }
    MessageList next = *this;
    next._last =
        std::make_shared<const Last>(Last{std::move(header), std::move(text), std::move(reasoning), std::nullopt});
    return next;
}

std::optional<qsizetype> MessageList::changedInPlace(const MessageList &before, const MessageList &after) {
    // Shared storage shows the earlier entries are unchanged; an identical _last means nothing
    // changed.
    if (after._list.isEmpty() || !after._list.isSharedWith(before._list) || before._last == after._last)
        return std::nullopt;
    // A different id means another message took the last place.
    if (before.lastHeader().generateId != after.lastHeader().generateId) return std::nullopt;
    return after.size() - 1;
}

bool MessageList::operator==(const MessageList &other) const {
    if (size() != other.size()) return false;
    if (_list.isSharedWith(other._list) && _last == other._last) return true;
    for (qsizetype i = 0; i < size(); ++i)
        if (at(i) != other.at(i)) return false;
    return true;
}
