#pragma once

#include <QString>

// Why a mail session failed, as the user reads it: the same words whichever
// protocol the account speaks.
namespace sessiontext {
inline const QString kCannotConnect = QStringLiteral("無法連線到遠端伺服器！");
inline const QString kLoginFailed = QStringLiteral("登入失敗，請檢查帳號與密碼！");
inline const QString kNoAnswer = QStringLiteral("伺服器沒有回應！");
inline const QString kTlsFailed = QStringLiteral("無法建立加密連線（SSL/TLS）！");
inline const QString kCertificateRefused = QStringLiteral("無法驗證伺服器的憑證，沒有登入！");
inline const QString kTlsGone = QStringLiteral("伺服器不再提供加密連線，為保護密碼沒有登入！");
} // namespace sessiontext
