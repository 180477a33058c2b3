/*
 * Keeps a connection's attachment alive and rebuilds it after a loss. A loss reaches the link
 * through dropped() from the connection, through noteFailure() on a failed statement, through a
 * queued connectionLost from the change events, or through a failed ping while those events are
 * not alive. A lost link arms the single-shot retry timer. attempt() then probes the server's port
 * and attaches on a detached thread, which posts its result back through the shared Pending block,
 * so a link destroyed meanwhile is never called. attached() hands the new attachment to the
 * connection, restarts the ping and emits restored().
 */
#include "data/Link.h"

#include "data/ChangeEvents.h"
#include "data/Connection.h"
#include "data/fb/FbLibrary.h"
#include "data/fb/Handle.h"
#include "platform/AdminLog.h"
#include "platform/AppError.h"

#include <QMetaObject>

#include <chrono>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace data {

// Made in Connection.cpp; runs on any thread.
std::unique_ptr<fb::AttachmentHandle> attachTo(const QByteArray& name, const QByteArray& user,
                                               const QByteArray& password, int timeoutSeconds);
QByteArray databaseFileName(const QString& name);

// What an attempt's thread and the link share: the attempt may outlive the link.
struct Link::Pending {
    // Held by the attempt thread while it reads owner and posts to it, and by the destructor while
    // it clears owner, so a post never targets a link that is already gone.
    std::mutex mutex;
    Link* owner = nullptr;
};

namespace {

// Used for attachments nobody will keep. Any failure of the detach is swallowed, and disown() is
// reached only when detach did not throw.
void detachQuietly(fb::AttachmentHandle& attachment)
{
    try {
        fb::Status status;
        attachment->detach(&status);
        attachment.disown();
    } catch (...) {
    }
}

// Whether the server's port takes a TCP connection within the time. The
// client library's own connect waits as long as the system does (minutes)
// for a host that drops everything, whatever time-out it is given.
bool portAnswers(const QString& server, int timeoutMs)
{
    if (server.isEmpty())
        return true; // a file of this computer
    // Example: "db.local/3051" or "db.local:3051" gives host db.local and port 3051. An address
    // with several colons and no slash stays whole as the host. A separator at position 0 splits
    // nothing.
    QString host = server;
    QString port = QStringLiteral("3050");
    // host/port, or host:port in the URL form
    qsizetype at = host.indexOf(QLatin1Char('/'));
    if (at < 0 && host.count(QLatin1Char(':')) == 1)
        at = host.indexOf(QLatin1Char(':'));
    if (at > 0) {
        port = host.mid(at + 1);
        host = host.left(at);
    }
    // getaddrinfo wants the bare address, so brackets around a literal such as "[::1]" are
    // removed.
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
        host = host.mid(1, host.size() - 2);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    // A name that does not resolve counts as no answer.
    if (getaddrinfo(host.toUtf8().constData(), port.toUtf8().constData(), &hints, &found) != 0)
        return false;
    // All resolved addresses share one deadline, so trying several of them never takes longer than
    // timeoutMs in total.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    bool answered = false;
    for (addrinfo* a = found; a && !answered; a = a->ai_next) {
        // The socket is non-blocking, so connect returns at once with EINPROGRESS instead of
        // waiting out the system's time-out.
        const int fd = socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0)
            continue;
        if (connect(fd, a->ai_addr, a->ai_addrlen) == 0) {
            answered = true;
        } else if (errno == EINPROGRESS) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            pollfd p{fd, POLLOUT, 0};
            int error = 0;
            socklen_t length = sizeof error;
            // The handshake has finished when the socket turns writable within the remaining time
            // and SO_ERROR reads 0. After the deadline, an address counts only if connect
            // succeeded at once.
            answered = left.count() > 0 && poll(&p, 1, int(left.count())) == 1 &&
                       getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
        }
        close(fd);
    }
    freeaddrinfo(found);
    return answered;
}

} // namespace

Link::Link(Connection& connection) : m_connection(connection), m_pending(std::make_shared<Pending>())
{
    m_pending->owner = this;
    m_retry.setSingleShot(true);
    connect(&m_retry, &QTimer::timeout, this, &Link::attempt);
    m_ping.setInterval(kPingMs);
    connect(&m_ping, &QTimer::timeout, this, &Link::ping);
    // Queued: the delivery may be taken inside a database call.
    connect(&connection.changes(), &ChangeEvents::connectionLost, this, &Link::eventsLost, Qt::QueuedConnection);
}

// With owner cleared under the mutex, a thread that finishes later detaches its attachment itself
// instead of posting to this object.
Link::~Link()
{
    std::lock_guard lock(m_pending->mutex);
    m_pending->owner = nullptr;
}

void Link::setState(State state)
{
    m_state = state;
    emit stateChanged();
}

void Link::opened()
{
    m_retry.stop();
    m_ping.start();
    setState(State::Connected);
}

void Link::closed()
{
    m_retry.stop();
    m_ping.stop();
    if (m_state != State::Closed)
        setState(State::Closed);
}

// m_state is set directly rather than through setState, so stateChanged comes only from
// scheduleAttempt(0), after lostLink. Clearing m_told lets this outage show its own single box.
void Link::dropped(const QString& reason)
{
    m_ping.stop();
    m_reason = reason;
    m_told = false;
    platform::adminLog(QStringLiteral("Связь с сервером потеряна: %1").arg(reason));
    m_state = State::Lost;
    emit lostLink();
    scheduleAttempt(0);
}

bool Link::tellOutage()
{
    if (m_state != State::Lost || m_told)
        return false;
    m_told = true;
    return true;
}

// The no-server code counts as the outage's without dropping anything. A connection-loss code asks
// for a drop only from Connected. The result is whether the link is Lost once that call returns.
bool Link::noteFailure(long iscCode, const QString& message)
{
    if (iscCode == kNoServerCode)
        return true;
    if (!isConnectionLoss(iscCode))
        return false;
    if (m_state == State::Connected)
        m_connection.drop(message, false);
    return m_state == State::Lost;
}

// Example within one outage: the first lost-connection failure returns the outage text, and every
// later one returns empty until dropped() clears m_told.
QString Link::reportText(long iscCode, const QString& message)
{
    if (!noteFailure(iscCode, message))
        return message;
    if (!tellOutage())
        return QString();
    return QStringLiteral("Нет связи с сервером. Программа подключится снова сама, как только сервер ответит");
}

void Link::eventsLost()
{
    if (m_state != State::Connected || !m_connection.isOpen())
        return;
    // The events' connection alone may have gone: then the attachment still
    // answers, but events queued on it again would never come (Firebird 3), so
    // it is ended and a fresh one made all the same.
    try {
        m_connection.ping();
    } catch (const platform::AppError& e) {
        m_connection.drop(e.message(), false);
        return;
    }
    m_connection.drop(QStringLiteral("соединение для уведомлений об изменениях прервано"), true);
}

// Runs only while the events are not alive, because a live events connection reports its own loss
// through eventsLost. A failed ping is judged by noteFailure like any statement failure.
void Link::ping()
{
    if (m_state != State::Connected || !m_connection.isOpen() || m_connection.changes().alive())
        return;
    try {
        m_connection.ping();
    } catch (const platform::AppError& e) {
        noteFailure(e.iscCode(), e.message());
    }
}

void Link::scheduleAttempt(int ms)
{
    m_nextAttempt = QDateTime::currentDateTime().addMSecs(ms);
    m_retry.start(ms);
    emit stateChanged();
}

void Link::attempt()
{
    // m_attempting stops the timer from starting a second thread while one still runs. Any state
    // but Lost means the link was restored or closed meanwhile.
    if (m_state != State::Lost || m_attempting)
        return;
    // When the database name cannot become a file name, no thread starts; the attempt is scheduled
    // again after kRetryMs.
    QByteArray name;
    try {
        name = databaseFileName(m_connection.databaseName());
    } catch (const platform::AppError&) {
        scheduleAttempt(kRetryMs);
        return;
    }
    m_attempting = true;
    m_nextAttempt = QDateTime::currentDateTime();
    emit stateChanged();
    // Everything the thread needs is copied here, so the thread touches neither the connection nor
    // the link, only the shared Pending block.
    const QByteArray user = m_connection.user().toLocal8Bit();
    const QByteArray password = m_connection.password().toLocal8Bit();
    const QString server = splitDatabaseName(m_connection.databaseName()).server;
    std::thread([pending = m_pending, name, user, password, server] {
        std::unique_ptr<fb::AttachmentHandle> attachment;
        QString error;
        try {
            // The port probe bounds the wait on a host that drops packets. attachTo runs only
            // after the probe succeeds, with the same time-out in seconds.
            if (!portAnswers(server, kAttachTimeoutSeconds * 1000))
                throw platform::AppError(QStringLiteral("the server does not answer"));
            attachment = attachTo(name, user, password, kAttachTimeoutSeconds);
        } catch (const platform::AppError& e) {
            error = e.message();
        } catch (...) {
            error = QStringLiteral("unknown failure");
        }
        std::lock_guard lock(pending->mutex);
        // With the link gone, nothing else would own a made attachment, so it is detached here.
        if (!pending->owner) {
            if (attachment)
                detachQuietly(*attachment);
            return;
        }
        Link* owner = pending->owner;
        // The handle crosses threads as a raw pointer, and attached() takes it back into a
        // unique_ptr on the link's thread.
        fb::AttachmentHandle* made = attachment.release();
        QMetaObject::invokeMethod(
            owner, [owner, made, error] { owner->attached(made, error); }, Qt::QueuedConnection);
    }).detach();
}

void Link::attached(void* made, const QString& error)
{
    // Ownership is taken back at once, and m_attempting is cleared before any return, so a later
    // attempt may start.
    std::unique_ptr<fb::AttachmentHandle> attachment(static_cast<fb::AttachmentHandle*>(made));
    m_attempting = false;
    if (m_state != State::Lost) {
        // Closed meanwhile (the program is ending).
        if (attachment)
            detachQuietly(*attachment);
        return;
    }
    // A failed attempt keeps the link Lost and tries again after kRetryMs. The error text is not
    // kept.
    if (!attachment) {
        Q_UNUSED(error);
        scheduleAttempt(kRetryMs);
        return;
    }
    // From here the connection holds the handle. The ping restarts before the new state and
    // restored() are announced.
    m_connection.adopt(attachment.release());
    platform::adminLog(QStringLiteral("Связь с сервером восстановлена"));
    m_ping.start();
    setState(State::Connected);
    emit restored();
}

} // namespace data
