#pragma once

class QApplication;

// Gives the application font the Traditional Chinese families after the Latin
// one, so that Chinese text is drawn with Traditional glyphs whatever the
// locale (with LANG=C.UTF-8 Qt would otherwise pick the Japanese variant).
void ApplyApplicationFont(QApplication& app);
