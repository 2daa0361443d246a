#pragma once

#include "preview/PreviewFlows.h"

#include <QString>

// Texts the main window and its commands show.
namespace frametext {
inline const QString kBusy = QStringLiteral("信件處理中，請稍候...");
inline const QString kNoAccount = QStringLiteral("無可用帳號");
inline const QString kReceived = QStringLiteral("郵件接收完成");
inline const QString kNoNewMail = QStringLiteral("沒有新的郵件");
inline const QString kForceQuit = QStringLiteral("程式還在連線中，您確定要強制結束連線嗎？");
inline const QString kForceQuitCaption = QStringLiteral("強制結束");

// A flow's closing text, saying when its link was encrypted and what else
// the user should know (messages left on the server for want of a copy).
inline QString WithSecurity(const QString& text, const CFlowResult& result)
{
    QString closing = result.strSecurity.isEmpty() ? text : text + previewtext::EncryptedSuffix(result.strSecurity);
    if (!result.strNotice.isEmpty())
        closing += u' ' + result.strNotice;
    return closing;
}
} // namespace frametext
