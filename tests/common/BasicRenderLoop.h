#pragma once
// The basic render loop for the windows made while it lives: they are drawn on the GUI thread,
// so a test can time or read back their frames there. The variable is restored afterwards.
#include <QByteArray>
#include <QtGlobal>

namespace testsupport {

class BasicRenderLoop
{
public:
    BasicRenderLoop() : m_had(qEnvironmentVariableIsSet("QSG_RENDER_LOOP")), m_old(qgetenv("QSG_RENDER_LOOP"))
    {
        qputenv("QSG_RENDER_LOOP", "basic");
    }
    ~BasicRenderLoop()
    {
        if (m_had)
            qputenv("QSG_RENDER_LOOP", m_old);
        else
            qunsetenv("QSG_RENDER_LOOP");
    }
    BasicRenderLoop(const BasicRenderLoop&) = delete;
    BasicRenderLoop& operator=(const BasicRenderLoop&) = delete;

private:
    bool m_had;
    QByteArray m_old;
};

}  // namespace testsupport
