#pragma once

#include <QSslConfiguration>

// The TLS settings of every POP3 session: TLS 1.2 or newer, the peer always
// verified, against the system's certificate authorities plus those named by
// SSL_CERT_FILE (a file of PEM certificates) and SSL_CERT_DIR (folders of
// them, separated by ':'), as OpenSSL-based tools honour them.
QSslConfiguration Pop3TlsConfiguration();
