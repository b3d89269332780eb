// The computer's zone for one test: TZ set and the C library told, the old value back
// afterwards.
#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QtGlobal>
#include <cstdlib>
#include <ctime>

namespace kx::test {

class ZoneGuard {
public:
    explicit ZoneGuard(const char* Zone)
    {
        if (const char* old = std::getenv("TZ")) {
            FOld = old;
            FHadOld = true;
        }
        qputenv("TZ", Zone);
        tzset();
    }
    ~ZoneGuard()
    {
        if (FHadOld)
            qputenv("TZ", FOld);
        else
            qunsetenv("TZ");
        tzset();
    }
    ZoneGuard(const ZoneGuard&) = delete;
    ZoneGuard& operator=(const ZoneGuard&) = delete;

private:
    QByteArray FOld;
    bool FHadOld = false;
};

}  // namespace kx::test
