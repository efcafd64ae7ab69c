#pragma once
// Sets TZ for one scope: what a test shows in local time does not depend on the machine's zone.
#include <QByteArray>
#include <QtGlobal>

#include <ctime>

namespace testsupport {

class ScopedZone
{
public:
    explicit ScopedZone(const char* zone) : m_old(qgetenv("TZ")), m_had(qEnvironmentVariableIsSet("TZ"))
    {
        qputenv("TZ", zone);
        tzset();
    }
    ~ScopedZone()
    {
        if (m_had)
            qputenv("TZ", m_old);
        else
            qunsetenv("TZ");
        tzset();
    }
    ScopedZone(const ScopedZone&) = delete;
    ScopedZone& operator=(const ScopedZone&) = delete;

private:
    QByteArray m_old;
    bool m_had;
};

}  // namespace testsupport
