#pragma once

#include <QByteArray>
#include <QString>

// Small file helpers for tests that use real files on disk.
QByteArray ReadFileBytes(const QString& path);
bool WriteFileBytes(const QString& path, const QByteArray& bytes);
// Bytes from a compact hexadecimal text: "1A 51 75" (white space ignored).
QByteArray Hex(const char* text);
