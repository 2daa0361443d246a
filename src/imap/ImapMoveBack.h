#pragma once

#include <QString>

class ICertificatePrompt;
struct CDeletionEntry;

// Moves a message the program put into Junk or Trash back to the inbox of
// its IMAP account (`server`, `user`, `password`): found by the UID the
// server gave it there, while that folder's UIDVALIDITY stands, else by its
// Message-ID. Empty when done; otherwise why not, for the user.
QString MoveBackToInbox(const CDeletionEntry& entry, const QString& server, int timeout, const QByteArray& user,
                        const QByteArray& password, ICertificatePrompt* prompt);

namespace movebacktext {
inline const QString kNotImap = QStringLiteral("這個帳號已不是 IMAP 帳號。");
inline const QString kNotFound = QStringLiteral("在「%1」裡找不到這封郵件，可能已被清除或移走。");
} // namespace movebacktext
