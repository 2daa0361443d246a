// libFuzzer target: an address-book export or a subject file from anywhere,
// through both contact readers (whatever the content looks like) and the
// subject import.
#include "common/TextCodec.h"
#include "data/ContactReaders.h"
#include "data/ListImport.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    QStringList addresses;
    for (const Contact& contact : ReadVCards(input) + ReadContactsCsv(input)) {
        if (!contact.email.isEmpty() && !IsMailAddress(contact.email))
            __builtin_trap(); // only addresses reach the safe list
        addresses << contact.email;
    }
    QStringList safe{QStringLiteral("example.org")};
    AddSafeAddresses(addresses, safe);
    QStringList subjects{QStringLiteral("Free")};
    ImportSubjects(mb::DecodeTextFile(input), subjects);
    return 0;
}
