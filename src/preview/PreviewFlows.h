#pragma once

#include "pop3/Pop3Socket.h"
#include "pop3/Pop3StatusSink.h"
#include "pop3/ServerAddress.h"
#include "pop3/SessionTexts.h"
#include "preview/HeaderCache.h"
#include "preview/MessageItem.h"

#include <QElapsedTimer>
#include <QHash>
#include <QString>

#include <memory>

class CDeletionRecord;
struct CDeletionEntry;
class CLearntJudge;
class CSpamJudge;
class ICertificatePrompt;
class IMessageRows;
class IPreviewHost;
class IPrompts;

// The outcome of a flow. A failed session is never an empty mailbox: the
// caller shows `failure` instead of "沒有新的郵件".
struct CFlowResult
{
    int nCount = 0; // messages listed, or deleted
    bool bFailed = false;
    QString strFailure;
    // "TLS 1.3" and the like when the last session was encrypted.
    QString strSecurity;
    int nDeleted = 0; // of a preview: the spam its purge deleted
    int nNew = 0;     // of a preview: messages whose header was not known yet
    int nSpam = 0;    // of a preview: rows the judgement ticked
    // What the user should know although the flow went through, such as
    // messages left on the server because no copy could be kept.
    QString strNotice;
};

// The receive, purge and delete flows of the message list: what the list
// does with a POP3 session, without any widget. Owns at most one session at
// a time. Every wait keeps the interface live, so commands can arrive while a
// flow runs; the frame's busy flag keeps them from starting a second flow.
class CPreviewFlows : public CPop3StatusSink
{
public:
    static constexpr quint16 kPop3Port = 110;
    // With a server that pipelines, at most this many TOP commands are on
    // their way at once: a whole mailbox of usual size in one batch, so a
    // far server costs one round trip; the replies in flight are header
    // blocks of a few kilobytes each.
    static constexpr int kPipelineWindow = 8192;
    // Whole messages fetched for keeping go in batches of at most this many,
    // and of at most kCopyBatchBytes by their listed sizes.
    static constexpr int kCopyBatch = 32;
    static constexpr qint64 kCopyBatchBytes = 8 * 1024 * 1024;

    CPreviewFlows(IMessageRows& rows, IPreviewHost& host, IPrompts& prompts);
    ~CPreviewFlows() override;

    // Lists the mailbox, judges it and, with "AutoPurge" set, deletes the spam.
    CFlowResult PreviewMail(const QString& server, int timeout, const QByteArray& user, const QByteArray& password);
    // The same, always deleting the spam.
    CFlowResult PreviewAndPurge(const QString& server, int timeout, const QByteArray& user, const QByteArray& password);
    // Deletes the ticked rows on the server, without asking.
    CFlowResult PurgeChecked(const QString& server, int timeout, const QByteArray& user, const QByteArray& password);
    // Asks, then deletes the ticked rows on the server.
    CFlowResult DeleteChecked(const QString& server, int timeout, const QByteArray& user, const QByteArray& password);

    bool Connect(const QString& server, int timeout, const QByteArray& user, const QByteArray& password);
    // Ends the session; true when the server confirmed its end.
    bool Disconnect();
    int FindFirstChecked() const;

    // Ends a running flow as soon as possible; the session still says QUIT.
    void Abort();

    // The server port of every session; 110 unless the user said otherwise
    // (MAILBRAKE_POP3_PORT).
    void SetPort(quint16 port) { m_nPort = port; }

    // Who is asked about a server certificate that does not verify; nobody
    // (null) means such a session simply fails.
    void SetCertificatePrompt(ICertificatePrompt* prompt) { m_pCertificatePrompt = prompt; }
    ICertificatePrompt* CertificatePrompt() const { return m_pCertificatePrompt; }

    // Where every deletion is written before its DELE goes out, with a copy
    // of the whole message unless "KeepCopies" is off. Without a record
    // (null) messages are deleted unrecorded.
    void SetDeletionRecord(CDeletionRecord* record) { m_pRecord = record; }
    // The account's name, for the record.
    void SetAccountName(const QString& name) { m_strAccountName = name; }

    // The learnt judgement that scores every listed row and ticks those it
    // takes for spam where no list decided; null (or switched off): none.
    // Only the user's own deletions teach it (DeleteChecked): the spam the
    // server confirmed deleted, and the rows left unticked beside them.
    void SetLearntJudge(CLearntJudge* judge) { m_pLearnt = judge; }
    CLearntJudge* LearntJudge() const { return m_pLearnt; }
    // Whose mailbox the rows are (CHeaderCache::AccountKey): what a lesson
    // about one of them is kept under.
    const QString& RowsAccount() const { return m_strRowsAccount; }
    void SetRowsAccount(const QString& account) { m_strRowsAccount = account; }

    // "TLS 1.3" and the like when the current or last session was encrypted.
    const QString& Security() const { return m_strSecurity; }

    // Headers already fetched in this run, by account and unique id.
    const CHeaderCache& HeaderCache() const { return *m_pCache; }
    void ForgetHeaders() { *m_pCache = CHeaderCache(); }
    // Uses the header cache of `other` from now on: two lists of the same
    // accounts fetch each header once.
    void ShareHeaderCache(CPreviewFlows& other) { m_pCache = other.m_pCache; }

    // Whether the rows were listed with unique ids; rows taken over from
    // another list say so here, so that deleting finds them by id.
    bool RowsHaveIds() const { return m_bRowsHaveIds; }
    void SetRowsHaveIds(bool haveIds) { m_bRowsHaveIds = haveIds; }
    // How many TOP commands the last preview sent (IMAP: header blocks it
    // fetched).
    int FetchedHeaders() const { return m_nFetched; }
    // The last IMAP preview resynchronised with QRESYNC.
    bool Resynced() const { return m_bResynced; }

    // CPop3StatusSink
    void OnConnected() override;
    void OnEncrypted(const QString& protocol) override;
    void OnDisconnected() override;

private:
    CFlowResult Receive(const QString& server, int timeout, const QByteArray& user,
                        const QByteArray& password, bool alwaysPurge);
    CFlowResult DeleteTicked(const QString& server, int timeout, const QByteArray& user,
                             const QByteArray& password, bool announce);
    // The rows of an IMAP account's INBOX, examined (nothing changes there);
    // `listed` counts them.
    CFlowResult ListImap(const CServerAddress& address, int timeout, const QByteArray& user,
                         const QByteArray& password, const CSpamJudge& judge, int& listed, int& ticked);
    // The ticked rows of an IMAP account taken out of its INBOX: moved to
    // Junk or Trash, or deleted, as the account says; each recorded first.
    CFlowResult DeleteImap(const CServerAddress& address, const QString& server, int timeout,
                           const QByteArray& user, const QByteArray& password, bool announce);
    int FindNextChecked(int from) const;
    // Scores every row with the learnt judgement; ticks a row no list
    // decided when the judgement is ready and takes it for spam. Returns
    // how many it ticked.
    int ScoreRows();
    // One ticked row on its way to deletion.
    struct Step
    {
        int row;    // in the list as it was
        int number; // in this session; 0: gone from the server, the row just
                    // leaves; -1: no copy could be kept, the row stays ticked
        qint64 recordId = 0;
        bool accepted = false; // the server took its DELE
    };
    // After the user's own deletion confirmed by the server: the deleted
    // rows were spam, the rows left unticked wanted mail.
    void LearnFromDeletion(const QList<CMessageItem>& items, const QList<bool>& ticked, const QList<Step>& steps);
    // The ticked rows in order, each with its number in this session (by
    // unique id when the listing had ids; a row without one is left alone).
    QList<Step> PlanDeletion(bool byId, const QHash<QByteArray, int>& numberOf) const;
    // Fetches the copies and writes the record of every step that will be
    // deleted, in one transaction, before any DELE. False, with the reason
    // in `result`, when nothing may be deleted.
    bool RecordDeletion(QList<Step>& steps, const QString& server, CFlowResult& result);
    // The record entry of a row about to go, before its copy.
    CDeletionEntry RecordEntry(int row, const QString& server, const QDateTime& now) const;
    // Writes the entry with its copy inside the open transaction; false,
    // with the transaction rolled back, when the record refuses.
    bool AddToRecord(CDeletionEntry& entry, QByteArray copy);
    // After QUIT: deleted entries say whether it was confirmed, the others leave.
    void SettleRecord(const QList<Step>& steps, bool confirmed);
    // The deletion of the planned rows with DELE commands in batches, for a
    // server that pipelines; the rows and the deletions are those of the
    // one-at-a-time loop. Returns how many were deleted.
    int DeletePipelined(QList<Step>& steps, CFlowResult& result);
    int DeleteOneByOne(QList<Step>& steps, CFlowResult& result);
    void Drain();
    QString FailureText(bool duringLogin) const;

    IMessageRows& m_rows;
    // The server answered UIDL in the session that listed the rows: deletion
    // then finds messages by id, never by number.
    bool m_bRowsHaveIds = false;
    IPreviewHost& m_host;
    IPrompts& m_prompts;
    std::unique_ptr<CPop3Socket> m_pSession;
    bool m_bAborted = false;
    quint16 m_nPort = kPop3Port;
    // Why the last server text could not be used; empty when it could.
    QString m_strAddressProblem;
    QString m_strSecurity;
    ICertificatePrompt* m_pCertificatePrompt = nullptr;
    CHeaderCache m_cache;
    CHeaderCache* m_pCache = &m_cache;
    int m_nFetched = 0;
    bool m_bResynced = false;
    CDeletionRecord* m_pRecord = nullptr;
    QString m_strAccountName;
    CLearntJudge* m_pLearnt = nullptr;
    QString m_strRowsAccount;
    QElapsedTimer m_sinceDrain;
    static constexpr int kDrainMilliseconds = 30;
};

namespace previewtext {
using sessiontext::kCannotConnect;
using sessiontext::kCertificateRefused;
using sessiontext::kLoginFailed;
using sessiontext::kNoAnswer;
using sessiontext::kTlsFailed;
using sessiontext::kTlsGone;
inline const QString kReceiving = QStringLiteral("郵件訊息接收中...");
inline const QString kJudging = QStringLiteral("判斷垃圾郵件...");
inline const QString kDeleting = QStringLiteral("正在刪除郵件...");
inline const QString kConnected = QStringLiteral("與 Pop3 郵件伺服器建立連線");
inline const QString kDisconnected = QStringLiteral("中斷 Pop3 郵件伺服器連線");
inline const QString kDeleteQuestion = QStringLiteral("您確定要刪除所有選取的郵件訊息？");
inline const QString kDeleteCaption = QStringLiteral("刪除郵件訊息");
inline const QString kNoApop = QStringLiteral("伺服器不支援 APOP 登入！");
inline const QString kTickedByUser = QStringLiteral("使用者勾選刪除");
inline const QString kNoRecord = QStringLiteral("無法寫入刪除紀錄，沒有刪除任何郵件：%1");
inline const QString kImapNoPop3 = QStringLiteral("這是 IMAP 帳號，不能用 POP3 連線。");
inline const QString kImapRenewed =
    QStringLiteral("伺服器已重新編排收件匣（UIDVALIDITY 改變），沒有刪除任何郵件：請重新預覽後再刪除。");
inline const QString kImapAskFolder = QStringLiteral("伺服器上找不到「%1」資料夾。\n\n要建立「%2」資料夾，把垃圾郵件移到那裡嗎？");
inline const QString kImapAskFolderCaption = QStringLiteral("垃圾郵件資料夾");
inline const QString kImapJunkShown = QStringLiteral("垃圾郵件匣");
inline const QString kImapTrashShown = QStringLiteral("垃圾桶");
inline const QString kImapNoFolder = QStringLiteral("伺服器上沒有「%1」資料夾，沒有移動任何郵件。");
inline const QString kImapOnlyFlagged = QStringLiteral(
    "伺服器不支援 UIDPLUS：%1 封郵件只標上刪除記號，仍留在收件匣，待其他郵件程式清除時才會移除。");
inline const QString kNotKept = QStringLiteral("%1 封郵件無法保留副本，這次沒有刪除，仍保持勾選。");
// The connection text once the link is encrypted: "（TLS 1.3 加密）".
inline QString EncryptedSuffix(const QString& protocol)
{
    return QStringLiteral("（%1 加密）").arg(protocol);
}
} // namespace previewtext
