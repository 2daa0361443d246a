#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>

class CPop3Message;
class CPop3Socket;

// Fills subject, sender, recipient, date and rest from a fetched header block
// (RFC 5322, section 2.2): a field counts only at the start of a line, its
// name in any letter case; the first Subject, From, To and Date count; folded
// lines are unfolded. Subject and sender are decoded; recipient and date come
// out in lower case. Never fails.
void ParseHeader(const QByteArray& header, CPop3Message& message);

// The fields of a header block up to its first empty line, in order: each
// name as written with its value, folded lines unfolded, leading blanks of
// the value dropped.
QList<QPair<QByteArray, QByteArray>> HeaderFields(const QByteArray& header);

// Fetches the header block of message n ("TOP n 0"), keeps it as the
// message's raw text and parses it. Leaves the message alone on failure.
bool GetMessageHeader(CPop3Socket& session, int n, CPop3Message& message);
// The second half of a pipelined fetch: reads the reply of the TOP sent
// earlier (CPop3Socket::SendTop) and parses it.
bool ReadMessageHeader(CPop3Socket& session, CPop3Message& message);
