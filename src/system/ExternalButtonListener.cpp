/*
 * Turns UDP datagrams into Qt signals on a thread of its own. create() binds the socket, queues
 * the first receive and then starts the thread that runs the Asio loop. Each finished receive
 * emits its text and queues the next one, so a single receive is pending at a time and m_buffer
 * needs no lock.
 */
#include "system/ExternalButtonListener.h"

#include <sys/prctl.h>

#include <boost/asio/error.hpp>
#include <boost/asio/ip/address_v4.hpp>

#include "core/Log.h"

using boost::asio::ip::udp;

ExternalButtonListener::ExternalButtonListener() : QObject(nullptr), m_socket(m_context) {}

std::unique_ptr<ExternalButtonListener> ExternalButtonListener::create(int port)
{
    // Checked before the cast to unsigned short, which would wrap 65536 to 0 and so ask for a free
    // port.
    if (port < 0 || port > 65535) {
        LOG_E << "button listener: no UDP port " << port;
        return nullptr;
    }
    std::unique_ptr<ExternalButtonListener> listener(new ExternalButtonListener);
    boost::system::error_code error;
    listener->m_socket.open(udp::v4(), error);
    if (!error)
        listener->m_socket.bind(udp::endpoint(boost::asio::ip::address_v4::any(), static_cast<unsigned short>(port)),
                                error);
    if (error) {
        LOG_E << "button listener cannot listen on UDP port " << port << ": " << error.message();
        return nullptr;
    }
    // Queued before the thread starts, because run() returns at once when the context has no work.
    listener->start_receive();
    try {
        listener->m_thread = std::make_unique<std::thread>(&ExternalButtonListener::start, listener.get());
    } catch (const std::exception& e) {
        LOG_E << "button listener thread did not start: " << e.what();
        return nullptr;
    }
    return listener;
}

ExternalButtonListener::~ExternalButtonListener()
{
    // stop() makes run() return although a receive is still pending. The socket is closed after
    // the join, when the loop no longer uses it.
    m_context.stop();
    if (m_thread && m_thread->joinable())
        m_thread->join();
    m_thread.reset();
    boost::system::error_code ignored;
    m_socket.close(ignored);
}

quint16 ExternalButtonListener::port() const
{
    boost::system::error_code error;
    const udp::endpoint local = m_socket.local_endpoint(error);
    return error ? 0 : local.port();
}

void ExternalButtonListener::start()
{
    ::prctl(PR_SET_NAME, "Ext btn Listener");
    boost::system::error_code error;
    m_context.run(error);
    if (error)
        LOG_E << "button listener stopped: " << error.message();
}

void ExternalButtonListener::start_receive()
{
    m_socket.async_receive_from(
        boost::asio::buffer(m_buffer), m_sender,
        [this](const boost::system::error_code& error, std::size_t bytes) { handle_receive(error, bytes); });
}

void ExternalButtonListener::handle_receive(const boost::system::error_code& error, std::size_t bytes)
{
    // Any other error ends listening: the loop runs out of work and the thread returns.
    if (error && error != boost::asio::error::message_size)
        return;
    // The text is copied out of m_buffer before the next receive can overwrite it.
    emit receivedSignal(QString::fromUtf8(m_buffer.data(), int(bytes)));
    start_receive();
}
