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

int ReadInt(const char* key, int fallback);
void WriteInt(const char* key, int value);

} // namespace settings
