#pragma once

#include <QString>

class QDialog;
class QHBoxLayout;

// The row of OK and Cancel at the bottom right of a dialog: buttons named
// "ok" (the default) and "cancel", wired to accept() and reject().
QHBoxLayout* OkCancelRow(QDialog* dialog, const QString& okText, const QString& cancelText);
