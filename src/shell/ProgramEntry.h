#pragma once
// The guide program's entry routine: single instance, the exchange program's
// lock, the shell's life cycle.
int QuovixProgramMain(int argc, char** argv);

inline constexpr const char* kExchangeMutexName = "QuovixExeExchangeMutex";
inline constexpr const char* kInstanceMutexName = "{0AC69123-9077-4E77-A640-BADECE2507E9}";
inline constexpr const char* kInstanceBlockName = "QuovixMMF";
// The registered message a second start broadcasts after writing its command.
inline constexpr const char* kInstanceMessageName = "QuovixMsg";
inline constexpr int kInstanceBlockSize = 1000;
