#pragma once

#include "imap/ImapReplyReader.h"

#include <QByteArrayList>

// IMAP responses as one line of text each, with every part, for tests to
// compare: atoms as they are, numbers as "#5", strings in quotes (their
// bytes as sent), lists in parentheses; a status response as
// "TAG KEYWORD [CODE|args] text".
inline QByteArray DumpValue(const CImapValue& value)
{
    switch (value.kind) {
    case CImapValue::Kind::Atom:
        return value.text;
    case CImapValue::Kind::Number:
        return '#' + QByteArray::number(value.number);
    case CImapValue::Kind::String:
        return '"' + value.text + '"';
    case CImapValue::Kind::Nil:
        return "NIL";
    case CImapValue::Kind::List: {
        QByteArrayList items;
        for (const CImapValue& item : value.items)
            items << DumpValue(item);
        return '(' + items.join(' ') + ')';
    }
    }
    return {};
}

// One line per response, all of its parts.
inline QByteArray Dump(const CImapResponse& response)
{
    QByteArray out;
    switch (response.kind) {
    case CImapResponse::Kind::Continuation:
        return "+ " + response.text;
    case CImapResponse::Kind::Tagged:
        out = response.tag;
        break;
    case CImapResponse::Kind::Untagged:
        out = "*";
        break;
    }
    if (response.number >= 0)
        out += ' ' + QByteArray::number(response.number);
    out += ' ' + response.keyword;
    if (response.IsStatus())
        out += " [" + response.code + '|' + response.codeArgs + "] " + response.text;
    for (const CImapValue& value : response.values)
        out += ' ' + DumpValue(value);
    return out;
}
