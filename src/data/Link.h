#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>

namespace data {

class Connection;

// Watches the attachment of a connection and brings it back by itself.
//
// A loss shows as an empty delivery of the change events (the client library
// sends one when the events' connection dies), as a failure whose ISC code
// says so, or, while the events are not alive, as a failed ping every few
// seconds. Then the connection drops its attachment, and the link attaches
// again on a thread of its own (an unreachable host can keep the library
// busy far longer than a window may stop answering), every kRetryMs until
// the server answers; the connection then subscribes the events on the new
// attachment and restored() tells the windows to read afresh.
class Link : public QObject {
    Q_OBJECT
public:
    enum class State { Closed, Connected, Lost };

    explicit Link(Connection& connection);
    ~Link() override;

    State state() const { return m_state; }
    // While lost: when the next attempt starts (now while one runs).
    QDateTime nextAttempt() const { return m_nextAttempt; }
    bool attempting() const { return m_attempting; }
    // What the last loss was, as the library said it.
    const QString& lossReason() const { return m_reason; }

    // At most one box per outage: true the first time it is asked during
    // one, and the outage counts as told from then on.
    bool tellOutage();
    // A box about the outage was shown by whoever asked (a refused save).
    void outageTold() { m_told = true; }

    // The failure says the attachment has gone: drop it and attach again.
    // True when it did (or the link is lost already), so the failure is the
    // outage's, not the statement's.
    bool noteFailure(long iscCode, const QString& message);
    // The text the general report shows for a failure: its own; for one of
    // a lost connection the outage's one box, then nothing (empty).
    QString reportText(long iscCode, const QString& message);

    // How often a lost link tries again, and how long one attempt may take.
    static constexpr int kRetryMs = 2000;
    static constexpr int kAttachTimeoutSeconds = 5;
    // How often the attachment is pinged while the events are not alive.
    static constexpr int kPingMs = 3000;

    // Used by the connection.
    void opened();
    void closed();
    void dropped(const QString& reason);

signals:
    // state() or nextAttempt() changed.
    void stateChanged();
    void lostLink();
    // Attached again: everything read before may be stale.
    void restored();

private:
    struct Pending;

    void eventsLost();
    void ping();
    void attempt();
    void attached(void* attachment, const QString& error);
    void setState(State state);
    void scheduleAttempt(int ms);

    Connection& m_connection;
    State m_state = State::Closed;
    QDateTime m_nextAttempt;
    QString m_reason;
    bool m_told = false;
    bool m_attempting = false;
    QTimer m_retry;
    QTimer m_ping;
    std::shared_ptr<Pending> m_pending;
};

} // namespace data
