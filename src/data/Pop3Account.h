#pragma once

#include <QByteArray>
#include <QString>

class CArchiveReader;
class CArchiveWriter;

// One POP3 mail account. Server, user name and password are held scrambled
// (CPasswordScrambler) and only ever decoded into short-lived copies.
class CPop3Account
{
public:
    static constexpr qint32 kDefaultTimeout = 60;
    // The longest wait for one reply that makes sense; larger stored values
    // are taken as this, so no timer can overflow.
    static constexpr qint32 kMaxTimeout = 3600;

    QString m_strName;          // shown in the account bar, kept in clear
    QByteArray m_strPassword;   // scrambled
    qint32 m_nTimeout = kDefaultTimeout; // connection and reply time-out, seconds
    QByteArray m_strServer;     // scrambled
    QByteArray m_strUser;       // scrambled
    qint32 m_nIcon = 0;         // picture index, 0 to 11

    // Stored order: name, server, time-out, user, password, picture.
    void Serialize(CArchiveWriter& ar) const;
    // Fields read before a failure keep their new values; the rest stay.
    bool Serialize(CArchiveReader& ar);

    bool operator==(const CPop3Account&) const = default;
};

// The account collection's rules. An account's position is its identity in the
// interface: its command identifier is 4000 + position.
namespace accounts {

constexpr int kMaxAccounts = 25;
constexpr int kFirstAccountCommand = 4000;
constexpr int kPictureCount = 12;

inline constexpr char kLimitText[] =
    "超過帳號數限制！\r\n\r\n每一資料庫最多只能建立 25 個帳號！";
inline constexpr char kLimitCaption[] = "超過帳號數限制";

inline bool CanAdd(qsizetype existing) { return existing < kMaxAccounts; }
inline int CommandId(qsizetype position) { return kFirstAccountCommand + int(position); }

// A new account: defaults, with the picture preset so that the first six
// accounts get pictures 0 to 5.
CPop3Account NewAccount(qsizetype existing);

} // namespace accounts
