#include "data/Connection.h"

#include "data/ChangeEvents.h"
#include "data/Transaction.h"
#include "data/Dataset.h"
#include "data/Link.h"
#include "data/fb/FbLibrary.h"
#include "data/fb/Handle.h"
#include "platform/AppError.h"
#include "platform/EndSignals.h"

#include <QFile>
#include <QScopeGuard>

#include <optional>

using namespace Firebird;

namespace data {

namespace {

constexpr int kConnectTimeoutSeconds = 15;

// The database's name as the system names files (UTF-8 here): the embedded
// engine opens the file by it, and the client library passes it on to a
// server the same way. A character no file name can carry is refused rather
// than changed, so that no other file is ever opened.
QByteArray fileSystemName(const QString& name)
{
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name.at(i);
        if (c.isHighSurrogate() && i + 1 < name.size() && name.at(i + 1).isLowSurrogate()) {
            ++i;
            continue;
        }
        if (c.unicode() == 0 || c.isSurrogate())
            throw platform::AppError(QStringLiteral("В пути к базе данных недопустимый символ (U+%1)")
                                         .arg(QString::number(c.unicode(), 16).toUpper().rightJustified(4, u'0')));
    }
    return QFile::encodeName(name);
}

} // namespace

const char* const kNoServerText = "Нет связи с сервером";

bool isConnectionLoss(long iscCode)
{
    switch (iscCode) {
    case isc_network_error:
    case isc_net_read_err:
    case isc_net_write_err:
    case isc_net_connect_err:
    case isc_net_connect_listen_err:
    case isc_lost_db_connection:
    case isc_conn_lost:
    case isc_shutdown:
    case isc_shutinprog:
    case isc_att_shutdown:
    case isc_net_server_shutdown:
    case isc_bad_db_handle:
        return true;
    default:
        return false;
    }
}

DatabaseLocation splitDatabaseName(const QString& name)
{
    QString rest = name.trimmed();
    // inet://host[:port]/path and the like
    const qsizetype scheme = rest.indexOf(QLatin1String("://"));
    if (scheme > 0) {
        rest = rest.mid(scheme + 3);
        const qsizetype slash = rest.indexOf(QLatin1Char('/'));
        if (slash < 0)
            return {rest, QString()};
        return {rest.left(slash), rest.mid(slash + 1)};
    }
    const qsizetype colon = rest.indexOf(QLatin1Char(':'));
    // A drive letter ("C:\...") or a path with no host is a local file.
    if (colon <= 1 || rest.startsWith(QLatin1Char('/')))
        return {QString(), rest};
    return {rest.left(colon), rest.mid(colon + 1)};
}

QByteArray databaseFileName(const QString& name)
{
    return fileSystemName(name);
}

std::unique_ptr<fb::AttachmentHandle> attachTo(const QByteArray& name, const QByteArray& user,
                                               const QByteArray& password, int timeoutSeconds)
{
    auto& lib = fb::Library::instance();
    fb::Status status;
    auto attachment = std::make_unique<fb::AttachmentHandle>();
    try {
        fb::Handle<IXpbBuilder> dpb(lib.util()->getXpbBuilder(&status, IXpbBuilder::DPB, nullptr, 0));
        dpb->insertString(&status, isc_dpb_user_name, user.constData());
        dpb->insertString(&status, isc_dpb_password, password.constData());
        // A server host that does not answer at all fails here instead of
        // after the system's own minutes of retries.
        dpb->insertInt(&status, isc_dpb_connect_timeout, timeoutSeconds);
        attachment->reset(lib.provider()->attachDatabase(&status, name.constData(), dpb->getBufferLength(&status),
                                                         dpb->getBuffer(&status)));
    } catch (const FbException& e) {
        fb::rethrow(e);
    }
    return attachment;
}

Connection::Connection() : m_changes(std::make_unique<ChangeEvents>()), m_link(std::make_unique<Link>(*this)) {}

Connection::~Connection()
{
    closeQuietly();
}

void Connection::setDatabaseName(const QString& name)
{
    if (isOpen())
        throw platform::AppError(QStringLiteral("Cannot change the database name while the database is open"));
    m_databaseName = name;
}

void Connection::setLogin(const QString& user, const QString& password)
{
    if (isOpen())
        throw platform::AppError(QStringLiteral("Cannot change the database user while the database is open"));
    m_user = user;
    m_password = password;
}

bool Connection::lost() const
{
    return m_link->state() == Link::State::Lost;
}

void Connection::checkLink() const
{
    if (lost())
        throw platform::AppError(QString::fromUtf8(kNoServerText), kNoServerCode);
}

void Connection::checkOpen() const
{
    checkLink();
    if (!isOpen())
        throw platform::AppError(QStringLiteral("Cannot perform operation -- DB is not open"));
}

void Connection::open()
{
    if (isOpen())
        return;
    checkLink();
    // The client library sets its own SIGINT and SIGTERM handlers at its first
    // attach; they would drop the connection and leave the program running.
    const auto reclaim = qScopeGuard([] { platform::reclaimEndSignals(); });
    const QByteArray name = fileSystemName(m_databaseName);
    // As typed by the administrator who made the account: the system's encoding.
    m_attachment = attachTo(name, m_user.toLocal8Bit(), m_password.toLocal8Bit(), kConnectTimeoutSeconds);
    ++m_attachments;
    m_changes->subscribe(m_attachment->get());
    m_link->opened();
}

void Connection::ping()
{
    checkOpen();
    try {
        fb::Status status;
        (*m_attachment)->ping(&status);
    } catch (const FbException& e) {
        fb::rethrow(e);
    }
}

void Connection::drop(const QString& reason, bool detach)
{
    if (!isOpen())
        return;
    m_changes->cancel(!detach);
    // The datasets keep their rows: the board and the open windows go on
    // showing what they showed until the link is back.
    for (Transaction* t : m_transactions)
        t->abandon();
    const std::unique_ptr<fb::AttachmentHandle> attachment = std::move(m_attachment);
    if (detach) {
        try {
            fb::Status status;
            (*attachment)->detach(&status);
            attachment->disown();
        } catch (const FbException&) {
        }
    }
    m_link->dropped(reason);
}

void Connection::adopt(fb::AttachmentHandle* attachment)
{
    m_attachment.reset(attachment);
    ++m_attachments;
    m_changes->subscribe(m_attachment->get());
}

void Connection::close()
{
    m_link->closed();
    if (!isOpen())
        return;
    m_changes->cancel();
    std::optional<platform::AppError> first;
    auto keep = [&first](const platform::AppError& e) {
        if (!first)
            first = e;
    };
    for (Transaction* t : m_transactions) {
        for (Dataset* d : t->datasets()) {
            try {
                d->close();
            } catch (const platform::AppError& e) {
                keep(e);
            }
        }
    }
    for (Transaction* t : m_transactions) {
        if (!t->active())
            continue;
        try {
            if (first)
                t->abandon(); // after a failure, release without asking the server
            else
                t->commit();
        } catch (const platform::AppError& e) {
            keep(e);
            t->abandon();
        }
    }
    // Released here whatever the server says.
    const std::unique_ptr<fb::AttachmentHandle> attachment = std::move(m_attachment);
    if (!first) {
        try {
            fb::Status status;
            (*attachment)->detach(&status);
            attachment->disown();
        } catch (const FbException& e) {
            try {
                fb::rethrow(e);
            } catch (const platform::AppError& err) {
                keep(err);
            }
        }
    }
    if (first)
        throw *first;
}

void Connection::closeQuietly() noexcept
{
    try {
        close();
    } catch (...) {
    }
}

} // namespace data
