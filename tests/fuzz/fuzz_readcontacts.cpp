// libFuzzer target: an address-book export or a subject file from anywhere,
// through the contact readers and the subject import.
#include "data/ListImport.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    const QList<Contact> contacts = ReadContacts(input);
    QStringList safe{QStringLiteral("example.org")};
    QStringList addresses;
    for (const Contact& contact : contacts)
        addresses << contact.email;
    AddSafeAddresses(addresses, safe);
    QStringList subjects{QStringLiteral("Free")};
    ImportSubjects(DecodeTextFile(input), subjects);
    return 0;
}
