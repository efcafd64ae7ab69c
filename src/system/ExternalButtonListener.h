#pragma once
// Console buttons as UDP datagrams: the first 20 bytes of each datagram, as UTF-8 text (invalid
// sequences become replacement characters, a line end stays part of it), become one
// receivedSignal. IPv4 on the any address and a port of its own; a Boost.Asio loop runs on the
// thread "Ext btn Listener". The signal is emitted there, so receivers on the main thread get it
// queued. Nothing in the module creates one; whoever does connects it to the button handling of
// the external devices service.
#include <QObject>
#include <QString>

#include <array>
#include <memory>
#include <thread>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/udp.hpp>

class ExternalButtonListener : public QObject
{
    Q_OBJECT
public:
    static constexpr std::size_t kBufferSize = 20;

    // A listener on `port` (0: a free port the system chooses), or null, logged, when the port
    // cannot be bound or the thread cannot start; nothing is left running then.
    static std::unique_ptr<ExternalButtonListener> create(int port);
    // Stops the loop, joins the thread, closes the socket; prompt also when nothing came.
    ~ExternalButtonListener() override;

    // The bound port.
    quint16 port() const;

signals:
    void receivedSignal(QString signal);

private:
    ExternalButtonListener();
    // The listener thread's body.
    void start();
    void start_receive();
    void handle_receive(const boost::system::error_code& error, std::size_t bytes);

    std::unique_ptr<std::thread> m_thread;
    boost::asio::io_context m_context;
    boost::asio::ip::udp::socket m_socket;
    boost::asio::ip::udp::endpoint m_sender;
    std::array<char, kBufferSize> m_buffer{};
};
