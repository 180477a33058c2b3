#pragma once

#include <QList>
#include <QString>

#include <memory>

namespace data::fb { class AttachmentHandle; }

namespace data {

class ChangeEvents;
class Link;
class Transaction;

// Whether a failure's ISC code says the attachment itself has gone (the
// server stopped or unreachable, the network cut, the database shut down),
// rather than that a statement was refused.
bool isConnectionLoss(long iscCode);

// Where a database name points: the server's host (empty for a file the
// embedded engine opens) and the database on it.
struct DatabaseLocation {
    QString server;
    QString database;
};
DatabaseLocation splitDatabaseName(const QString& name);

// The single attachment to the database (DB).
class Connection {
public:
    Connection();
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Only while the connection is closed.
    void setDatabaseName(const QString& name);
    const QString& databaseName() const { return m_databaseName; }
    // The database user; until set, the server's administrator with the
    // program's fixed password. Only while the connection is closed.
    void setLogin(const QString& user, const QString& password);
    const QString& user() const { return m_user; }

    // Attaches. While lost, fails at once with the no-server failure: only
    // the link re-attaches then, away from the interface thread.
    void open();
    // Closes every dataset, commits every active transaction, releases the
    // attachment; on a failure the attachment is released all the same and
    // the first failure is raised.
    void close();
    // As close(), ignoring every failure (program end).
    void closeQuietly() noexcept;
    bool isOpen() const { return m_attachment != nullptr; }
    // Counts the attachments made: what was read over another one may be
    // from another database altogether (a restore, a re-attach).
    quint64 attachments() const { return m_attachments; }
    // The attachment went away and the link is trying to attach again.
    bool lost() const;
    // Fails with the no-server failure when lost.
    void checkLink() const;
    // The attachment is unusable: every transaction is dropped without a
    // server call, the datasets keep the rows they hold, and the link starts
    // attaching again. detach: ask the server to end the old attachment
    // (only when it still answers).
    void drop(const QString& reason, bool detach);
    // Takes a fresh attachment made by the link (on its thread).
    void adopt(fb::AttachmentHandle* attachment);
    // The state of the attachment, its re-attaching and its signals.
    Link& link() const { return *m_link; }
    const QString& password() const { return m_password; }

    // Internal to the data layer; only while open.
    fb::AttachmentHandle& attachment() const { return *m_attachment; }
    void addTransaction(Transaction* transaction) { m_transactions.append(transaction); }

    // Fails with "Cannot perform operation -- DB is not open" when closed.
    void checkOpen() const;
    // Asks the server whether the attachment still stands.
    void ping();

    // The change notifications of this attachment, subscribed on every open
    // and cancelled before the attachment is released.
    ChangeEvents& changes() const { return *m_changes; }

private:
    QString m_databaseName;
    QString m_user = QStringLiteral("sysdba");
    QString m_password = QStringLiteral("hotelpass");
    std::unique_ptr<fb::AttachmentHandle> m_attachment;
    QList<Transaction*> m_transactions;
    std::unique_ptr<ChangeEvents> m_changes;
    quint64 m_attachments = 0;
    std::unique_ptr<Link> m_link;
};

// The text and code of the failure that an operation meets while the
// connection is lost.
extern const char* const kNoServerText;
constexpr long kNoServerCode = -1;

} // namespace data
