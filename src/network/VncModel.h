#pragma once
// The remote-assistance page: mirrors the platform's remote-desktop service on the system bus
// (VNC and SSH tunnels to an assistance host, the console's firewall), forwards the operator's
// commands to it, keeps the messages it sends, and reports "VNC", "SSH" and "FW" to the external
// devices service. All values come from the service; the model holds a copy, read again when the
// service says "changed" and when the page asks. Main thread.
//
// Nothing waits for the service: reads, writes and commands are answered later, so a service
// that hangs leaves the page working and shown as not available until it answers again; a read
// left unanswered is tried again, so a service slow to start or back from a hang is read without
// waiting for its next "changed".
#include <QObject>
#include <QString>
#include <QStringList>

class QTimer;

namespace korvel::ecs {
class SystemBusInterface;
class SystemBusService;
}  // namespace korvel::ecs

namespace korvel::ecs::gui {

namespace pelvane {
enum TunnelStatus { Closed = 0, Broken = 1, Open = 2, NotInstalled = 3 };
}

class VncModel : public QObject
{
    Q_OBJECT
public:
    static constexpr char kService[] = "com.korvel.Pelvane";
    static constexpr char kPath[] = "/";
    static constexpr char kInterface[] = "com.korvel.Pelvane.Manager";
    static constexpr int kMaxMessages = 127;
    // A documentation address: the console's own one comes from the service.
    static constexpr char kDefaultHost[] = "192.0.2.10";
    // After a read the service left unanswered, the next one.
    static constexpr int kRetryMs = 3000;

    explicit VncModel(QObject* parent = nullptr);

    // Test seam: the bound of each call to the service.
    void setCallTimeout(int ms);

    Q_INVOKABLE void toggleVnc();
    Q_INVOKABLE void toggleSsh();
    Q_INVOKABLE void toggleFw();
    Q_INVOKABLE void appendExcludeFw();
    Q_INVOKABLE void restartFw();

    Q_INVOKABLE bool getVncCloseState() const { return m_state.vnc == pelvane::Closed; }
    Q_INVOKABLE bool getSshCloseState() const { return m_state.ssh == pelvane::Closed; }
    // Statuses 0 (enabled), 3 (unknown) and 4 (not installed) count as enabled.
    Q_INVOKABLE bool getFwEnableState() const;
    Q_INVOKABLE QString getVcnTunnelStatus() const { return tunStatus(m_state.vnc); }
    Q_INVOKABLE QString getSshTunnelStatus() const { return tunStatus(m_state.ssh); }
    Q_INVOKABLE QString getFwStatus() const;
    Q_INVOKABLE QString getHost() const { return m_state.host; }
    Q_INVOKABLE QString getLogin() const { return m_state.login; }
    Q_INVOKABLE int getPort() const { return m_state.port; }
    Q_INVOKABLE int getSshPort() const { return m_state.sshPort; }
    // Written to the service; shown after its next "changed". A port outside 1–65535, or a host
    // or login that is empty or holds blanks or control characters, is not written.
    Q_INVOKABLE void setHost(const QString& host);
    Q_INVOKABLE void setPort(int port);
    Q_INVOKABLE void setSshPort(int port);
    Q_INVOKABLE void setLogin(const QString& login);
    Q_INVOKABLE QStringList getMessages() const { return m_messages; }
    // On the bus and answering.
    Q_INVOKABLE bool isServiceAvailable() const { return m_connected && m_answering; }

    static QString tunStatus(int status);

public slots:
    // Asks for the service's state (one request at a time); its answer updates the copy, reports
    // the connections and emits `changed`.
    void refresh();

signals:
    void changed();

private slots:
    void onRegistered();
    void onUnregistered();
    void onMessage(const QString& m);

private:
    struct State
    {
        int vnc = pelvane::Closed;
        int ssh = pelvane::Closed;
        int fw = 3;
        QString host = QString::fromLatin1(kDefaultHost);
        int port = 22;
        int sshPort = 2222;
        QString login = QStringLiteral("assistant");
    };

    void call(const char* method);
    bool writeText(const char* property, const QString& value);
    bool writePort(const char* property, int port);
    void onRead(const QVariantMap& values, const QString& error);
    // A read, command or setting the service left unanswered.
    void onNoAnswer();

    State m_state;
    QStringList m_messages;
    korvel::ecs::SystemBusService* m_watcher = nullptr;
    korvel::ecs::SystemBusInterface* m_interface = nullptr;
    bool m_connected = false;
    // False from a request the service left unanswered until its next answer.
    bool m_answering = true;
    QTimer* m_retry = nullptr;
};

}  // namespace korvel::ecs::gui
