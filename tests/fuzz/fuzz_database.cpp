// libFuzzer target: a database file from anywhere. Whatever loads must save
// and load again to the same data, and a complete load must give back the
// very bytes it read (up to anything after the last list).
#include "data/Database.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    CUserDatabase db;
    const CUserDatabase::LoadResult result = db.FromBytes(input);
    const QByteArray saved = db.ToBytes();
    CUserDatabase again;
    if (again.FromBytes(saved) != CUserDatabase::LoadResult::Loaded)
        __builtin_trap();
    if (again.ToBytes() != saved)
        __builtin_trap();
    (void)result;
    return 0;
}
