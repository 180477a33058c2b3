/*
 * Helpers for a second desk in the fault tests. OtherDesk gives a test its own data module and
 * attachment and runs one statement in tr1, optionally holding the commit back. WaitingWrite runs
 * such a write on a worker thread and publishes its outcome through atomics and a mutex-guarded
 * failure text, so the test thread can poll it with `waitDone` while its event loop runs.
 * `compareRows` matches rows of two snapshots by the text before the first '|' and counts what was
 * lost, changed or added.
 */
#include "Desks.h"

#include "data/Statements.h"
#include "platform/AppError.h"

#include <QHash>
#include <QTest>

#include <chrono>

OtherDesk::OtherDesk(const QString& path)
{
    dm.DB.setDatabaseName(path);
    dm.DB.open();
}

void OtherDesk::write(const QStringList& statement, int holdCommitMs, std::atomic<bool>* executed)
{
    // tr1 is begun outside the try, so a failing begin propagates without any rollback attempt.
    dm.tr1.begin();
    try {
        dm.IBQuery2.setSql(statement);
        dm.IBQuery2.execute();
        // Set before the held sleep, so an observer sees the statement as executed while its
        // commit is still pending.
        if (executed)
            *executed = true;
        if (holdCommitMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(holdCommitMs));
        dm.tr1.commit();
    } catch (const platform::AppError&) {
        // Rollback runs only when tr1 is still active, and its own failure is swallowed so that
        // `throw` rethrows the original error.
        if (dm.tr1.active()) {
            try {
                dm.tr1.rollback();
            } catch (const platform::AppError&) {
            }
        }
        throw;
    }
}

void OtherDesk::holdBooking(const QString& headerText, int room)
{
    dm.Quk.setSql(data::sql::bookingAt(headerText, room));
    dm.Quk.open();
}

WaitingWrite::WaitingWrite(QString path, QStringList statement, int holdCommitMs)
    : m_thread([this, path = std::move(path), statement = std::move(statement), holdCommitMs] {
          QElapsedTimer clock;
          clock.start();
          try {
              OtherDesk desk(path);
              QElapsedTimer writing;
              writing.start();
              desk.write(statement, holdCommitMs, &m_executed);
              m_writeMs = writing.elapsed();
          } catch (const platform::AppError& e) {
              // Only the failure text needs the mutex; the other results are atomics.
              std::lock_guard lock(m_mutex);
              m_failure = e.message();
          }
          // Both paths set tookMs, and m_done is stored last, so a reader who sees done also sees
          // the times. writeMs stays -1 when the write failed.
          m_tookMs = clock.elapsed();
          m_done = true;
      })
{
}

WaitingWrite::~WaitingWrite()
{
    // An unfinished write blocks destruction until it ends.
    if (m_thread.joinable())
        m_thread.join();
}

bool WaitingWrite::waitDone(int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    // Polls every 20 ms through qWait so events are delivered; after a timeout it returns false
    // and leaves the thread running.
    while (!m_done && clock.elapsed() < timeoutMs)
        QTest::qWait(20);
    if (m_done && m_thread.joinable())
        m_thread.join();
    return m_done;
}

QString WaitingWrite::failure() const
{
    std::lock_guard lock(m_mutex);
    return m_failure;
}

RowLoss compareRows(const QStringList& before, const QStringList& after)
{
    auto byId = [](const QStringList& rows) {
        QHash<QString, QString> map;
        // Rows sharing an ID collapse: a later row replaces an earlier one.
        for (const QString& row : rows)
            map.insert(row.section(QLatin1Char('|'), 0, 0), row);
        return map;
    };
    const QHash<QString, QString> was = byId(before), is = byId(after);
    RowLoss loss;
    // Example: before {"1|a","2|b"}, after {"2|c","3|d"} gives lost 1, changed 1, added 1.
    for (auto it = was.begin(); it != was.end(); ++it) {
        const auto now = is.constFind(it.key());
        if (now == is.constEnd())
            ++loss.lost;
        else if (*now != *it)
            ++loss.changed;
    }
    for (auto it = is.begin(); it != is.end(); ++it)
        if (!was.contains(it.key()))
            ++loss.added;
    return loss;
}
