/*
 * Supplies the default text of a status line and the case-blind comparison used for header names,
 * methods and the "close" token.
 */
#pragma once

// Small helpers of the loopback HTTP peer shared by its request, response and connection code.

#include <QByteArray>

namespace fake_http {

inline QByteArray reasonPhrase(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 201:
            return "Created";
        case 202:
            return "Accepted";
        case 204:
            return "No Content";
        case 301:
            return "Moved Permanently";
        case 302:
            return "Found";
        case 304:
            return "Not Modified";
        case 400:
            return "Bad Request";
        case 401:
            return "Unauthorized";
        case 403:
            return "Forbidden";
        case 404:
            return "Not Found";
        case 405:
            return "Method Not Allowed";
        case 408:
            return "Request Timeout";
        case 409:
            return "Conflict";
        case 413:
            return "Payload Too Large";
        case 429:
            return "Too Many Requests";
        case 500:
            return "Internal Server Error";
        case 502:
            return "Bad Gateway";
        case 503:
            return "Service Unavailable";
        case 504:
            return "Gateway Timeout";
        default:
            // Statuses not listed still need some phrase: the parser's 431 goes out as "HTTP/1.1
            // 431 Status" unless the response sets its own reason.
            return "Status";
    }
}

// Compares whole strings, so "Close" equals "close" but "keep-alive, close" does not. Nothing is
// trimmed here; the parser has already trimmed header names and values.
inline bool sameName(const QByteArray &a, const QByteArray &b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

}  // namespace fake_http
