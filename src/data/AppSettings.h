#pragma once

// The per-user options: integers in section "Settings" of the settings store
// of "Quillon, Inc." / "Mailbrake" (the registry on Windows, an INI file under
// the user's configuration folder elsewhere).
namespace settings {

inline constexpr char kOrganization[] = "Quillon, Inc.";
inline constexpr char kApplication[] = "Mailbrake";

inline constexpr char kAutoPurge[] = "AutoPurge";
inline constexpr char kStartInTray[] = "StartInTray";
inline constexpr char kAutoStart[] = "AutoStart";
inline constexpr char kAutoReceive[] = "AutoReceive";
inline constexpr char kInterval[] = "Interval";
// Keep a copy of every message before deleting it (on unless set to 0).
inline constexpr char kKeepCopies[] = "KeepCopies";
// Let the judgement learnt from the user's decisions score and tick messages
// (on unless set to 0).
inline constexpr char kUseLearning[] = "UseLearning";

// The timed preview's interval, in minutes.
inline constexpr int kMinInterval = 1;
inline constexpr int kMaxInterval = 1440;
inline constexpr int kDefaultInterval = 5;

int ReadInt(const char* key, int fallback);
// The stored interval; the default when the stored one is out of range.
int ReadInterval();
void WriteInt(const char* key, int value);

} // namespace settings
