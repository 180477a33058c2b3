/*
 * Keeps the bookings of a span of days between readings and refreshes them either with one full
 * select or with only the rows the change log names since the last mark. refresh opens a Snapshot,
 * asks RES_LOG_KEPT whether the log can answer, tries readChanges, falls back to readFull,
 * commits, then stores the new mark and validity and may prune the log through tidy. Each booking
 * is kept as a raw copy of its fetched message buffer in m_rows, keyed by id. m_order is rebuilt
 * as pointers to those copies in id order. m_columns describes their layout, and every batch read
 * by readChanges must match it.
 */
#include "data/Bookings.h"

#include "data/Connection.h"
#include "data/DatasetColumns.h"
#include "data/Win1251.h"
#include "data/fb/FbLibrary.h"
#include "data/fb/Handle.h"
#include "platform/AppError.h"

#include <QStringList>

#include <algorithm>
#include <cstring>
#include <set>

using namespace Firebird;

namespace data {

namespace {

// Read only: the reading's snapshot holds back no garbage collection beyond
// its own few statements.
constexpr unsigned char kSnapshotTpb[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_concurrency, isc_tpb_nowait};
// Tidying the log is a courtesy: it never waits for another desk doing it.
constexpr unsigned char kTidyTpb[] = {isc_tpb_version3, isc_tpb_write, isc_tpb_read_committed, isc_tpb_rec_version,
                                      isc_tpb_nowait};

// Longer lists of ids go as several statements (the server takes at most 1,500).
constexpr size_t kIdsPerStatement = 500;

// The day is spliced into the statement text as a quoted dd.MM.yyyy literal, not bound as a
// parameter.
QString dayLiteral(int day)
{
    return QLatin1Char('\'') + Dataset::dateOfDayNumber(day).toString(QStringLiteral("dd.MM.yyyy")) +
           QLatin1Char('\'');
}

bool isNull(const Dataset::Columns& columns, const char* row, int column)
{
    // The null indicator is a 16-bit value at nullOffset, and any nonzero value counts as null;
    // memcpy avoids an unaligned read from the row buffer.
    qint16 indicator;
    std::memcpy(&indicator, row + columns.list[size_t(column)].nullOffset, sizeof indicator);
    return indicator != 0;
}

// Whole numbers of the log and the booking ids; null reads 0.
qint64 integer(const Dataset::Columns& columns, const char* row, int column)
{
    if (isNull(columns, row, column))
        return 0;
    const Dataset::Column& c = columns.list[size_t(column)];
    const char* p = row + c.offset;
    qint64 value = 0;
    switch (c.type) {
    case SQL_SHORT: { qint16 v; std::memcpy(&v, p, 2); value = v; break; }
    case SQL_LONG: { qint32 v; std::memcpy(&v, p, 4); value = v; break; }
    case SQL_INT64: { std::memcpy(&value, p, 8); break; }
    // A date returns its raw day count at once and so skips the scale loop below.
    case SQL_TYPE_DATE: { qint32 v; std::memcpy(&v, p, 4); return v; }
    default: return 0;
    }
    // A negative scale is removed by integer division: scale -2 with stored 12345 gives 1234, then
    // 123, and -12345 gives -123, since it truncates toward zero. Types not listed read 0.
    for (int s = c.scale; s < 0; ++s)
        value /= 10;
    return value;
}

// Returns the index of the first column with that name, or -1; readChanges refuses to work when
// any of the three indices it needs is -1.
int firstColumn(const Dataset::Columns& columns, const char* name)
{
    for (size_t i = 0; i < columns.list.size(); ++i)
        if (columns.list[i].name == QLatin1String(name))
            return int(i);
    return -1;
}

// Compares everything that decides where a value sits in a row buffer, so old kept rows and newly
// fetched rows can both be read through the one m_columns.
bool sameLayout(const Dataset::Columns& a, const Dataset::Columns& b)
{
    if (a.rowLength != b.rowLength || a.list.size() != b.list.size())
        return false;
    for (size_t i = 0; i < a.list.size(); ++i) {
        const Dataset::Column& x = a.list[i];
        const Dataset::Column& y = b.list[i];
        if (x.name != y.name || x.type != y.type || x.length != y.length || x.scale != y.scale ||
            x.offset != y.offset || x.nullOffset != y.nullOffset)
            return false;
    }
    return true;
}

} // namespace

// One reading's transaction and its statements.
struct Bookings::Snapshot {
    IAttachment* attachment;
    fb::Handle<ITransaction> transaction;
    qint64 oldestActive = 0;

    explicit Snapshot(IAttachment* att) : attachment(att)
    {
        fb::Status status;
        // The transaction is read-only concurrency, so every select of this reading sees the same
        // committed state.
        transaction.reset(attachment->startTransaction(&status, sizeof kSnapshotTpb, kSnapshotTpb));
        const unsigned char items[] = {isc_info_tra_oldest_active};
        unsigned char answer[32] = {};
        transaction->getInfo(&status, sizeof items, items, sizeof answer, answer);
        if (answer[0] != isc_info_tra_oldest_active)
            throw platform::AppError(QStringLiteral("The server did not tell the oldest active transaction"));
        // The answer is the item tag, a two-byte length with the low byte first, then the value
        // with the low byte first: length 3 with bytes 0x10 0x27 0x00 gives 10000. A length over 8
        // cannot fit the 64-bit value.
        const unsigned length = unsigned(answer[1]) | unsigned(answer[2]) << 8;
        if (length > 8)
            throw platform::AppError(QStringLiteral("The server did not tell the oldest active transaction"));
        quint64 value = 0;
        for (unsigned i = 0; i < length; ++i)
            value |= quint64(answer[3 + i]) << (8 * i);
        oldestActive = qint64(value);
    }

    // Only a transaction still held here is rolled back, because commit disowns it. Errors are
    // swallowed, since this may run while an exception unwinds.
    ~Snapshot()
    {
        if (transaction) {
            try {
                fb::Status status;
                transaction->rollback(&status);
                // In this library a successful rollback or commit ends the interface, so the
                // handle is disowned and not released a second time.
                transaction.disown();
            } catch (...) {
            }
        }
    }

    // If commit throws, the handle is still owned and the destructor rolls the transaction back.
    void commit()
    {
        fb::Status status;
        transaction->commit(&status);
        transaction.disown();
    }

    // Runs a select; perRow sees each row in the result's layout.
    template <class PerRow>
    std::shared_ptr<const Dataset::Columns> select(const QString& text, PerRow&& perRow)
    {
        const QByteArray sql = toWin1251(text);
        fb::Status status;
        fb::Handle<IStatement> statement(attachment->prepare(&status, transaction.get(), unsigned(sql.size()),
                                                             sql.constData(), 3,
                                                             IStatement::PREPARE_PREFETCH_METADATA));
        fb::Handle<IMessageMetadata> meta(statement->getOutputMetadata(&status));
        // The buffer is reused by every fetch, so perRow must copy a row to keep it.
        auto columns = Dataset::describe(meta.get());
        std::vector<char> buffer(columns->rowLength);
        fb::Handle<IResultSet> cursor(
            statement->openCursor(&status, transaction.get(), nullptr, nullptr, meta.get(), 0));
        // The loop stops at the first fetch result other than RESULT_OK, which includes the end of
        // the rows.
        while (cursor->fetchNext(&status, buffer.data()) == IStatus::RESULT_OK)
            perRow(*columns, static_cast<const char*>(buffer.data()));
        // Close and free end their interfaces on success, hence the disowns; the metadata is
        // dropped before the statement is freed.
        cursor->close(&status);
        cursor.disown();
        meta.reset();
        statement->free(&status);
        statement.disown();
        return columns;
    }
};

Bookings::Bookings(Connection& connection) : m_connection(connection) {}

Bookings::~Bookings() = default;

void Bookings::setDays(int first, int last)
{
    // The same span keeps the rows valid; any other span makes the next refresh read in full.
    if (m_days && m_days->first == first && m_days->second == last)
        return;
    m_days = std::make_pair(first, last);
    m_valid = false;
}

void Bookings::setAllDays()
{
    if (!m_days)
        return;
    m_days.reset();
    m_valid = false;
}

void Bookings::forget()
{
    m_valid = false;
}

// With days 100 to 106, a stay from 98 to 101 is kept, and so is one arriving 103 with departure
// 102, since max gives 103; one arriving 107 is not.
bool Bookings::keeps(int arrival, int departure) const
{
    // A stay that leaves the day it arrives (or before) still takes that day.
    return !m_days || (arrival <= m_days->second && std::max(arrival, departure) >= m_days->first);
}

void Bookings::refresh(const Dataset& dataset)
{
    m_connection.checkOpen();
    // A changed attachments() value means a new attachment, so the mark no longer applies and the
    // reading goes in full.
    if (m_attachment != m_connection.attachments()) {
        m_attachment = m_connection.attachments();
        m_valid = false;
    }
    const bool wasValid = m_valid;
    // Cleared first, so a failure partway leaves the next reading full.
    m_valid = false; // until this reading is through
    m_last = {};
    try {
        Snapshot snapshot(m_connection.attachment().get());

        // Whether the log answers at all: its table, both triggers active, and
        // kept since this database was made (not carried over a restore).
        bool logUsable = false, sameLife = false;
        qint64 keptFrom = 0;
        // With no RES_LOG_KEPT row of ID 1, all three values stay false or 0 and the reading goes
        // in full.
        try {
            snapshot.select(
                QStringLiteral(
                    "select k.FROM_TRA, iif(k.CREATED = (select MON$CREATION_DATE from MON$DATABASE), 1, 0), "
                    "(select count(*) from RDB$TRIGGERS t where t.RDB$TRIGGER_NAME in ('RES_LOG_WRITE', "
                    "'OTV_LOG_WRITE') and coalesce(t.RDB$TRIGGER_INACTIVE, 0) = 0) from RES_LOG_KEPT k where k.ID = 1"),
                [&](const Dataset::Columns& c, const char* row) {
                    keptFrom = integer(c, row, 0);
                    sameLife = integer(c, row, 1) == 1;
                    // The log answers only when both triggers are active.
                    logUsable = integer(c, row, 2) == 2;
                });
        } catch (const FbException&) {
            logUsable = false; // a database without the log
        }

        // A full read is needed after an invalid or never-made reading, without a layout, without
        // a usable log, when the log came from another database life, or when the log was pruned
        // past the mark.
        bool full = !wasValid || !m_columns || !logUsable || !sameLife || m_mark < keptFrom;
        if (!full)
            full = !readChanges(snapshot, dataset);
        if (full)
            readFull(snapshot, dataset);
        snapshot.commit();

        m_last.full = full;
        ++(full ? m_fullReadings : m_deltaReadings);
        // The mark is the oldest transaction active when the snapshot began; the next reading
        // takes log rows from it on, inclusive, so a late commit is read again rather than missed.
        m_mark = snapshot.oldestActive;
        m_valid = logUsable && sameLife && m_mark >= keptFrom;
        // A log from another database life is tidied with 0. Otherwise pruning waits until the
        // mark is over twice kKeepTransactions past keptFrom: keptFrom 1000 and mark 41001 give a
        // gap of 40001, so tidy(21001) keeps the last 20000.
        if (logUsable && !sameLife)
            tidy(0);
        else if (logUsable && m_mark - keptFrom > 2 * kKeepTransactions)
            tidy(m_mark - kKeepTransactions);
    } catch (const FbException& e) {
        fb::rethrow(e);
    }
}

void Bookings::readFull(Snapshot& snapshot, const Dataset& dataset)
{
    QString sql = dataset.statementText();
    if (m_days) {
        // Stays that reach into the days arrived at most the longest stay before them.
        qint64 longest = 0;
        // max of an empty table is null, which integer reads as 0.
        snapshot.select(QStringLiteral("select max(DATE2 - DATE1) from RES"),
                        [&](const Dataset::Columns& c, const char* row) { longest = integer(c, row, 0); });
        // The clamp keeps first - longest within int range, whatever the table holds.
        longest = std::clamp<qint64>(longest, 0, 1000000);
        const int first = m_days->first, last = m_days->second;
        // With days 100 to 106 and longest 10, arrivals from day 90 to 106 are read, leaving only
        // those departing on or after 100, or arriving on or after it; this matches keeps(). The
        // clause is appended straight after statementText.
        sql += QStringLiteral("where RES.DATE1 between %1 and %2 and (RES.DATE2 >= %3 or RES.DATE1 >= %3)")
                   .arg(dayLiteral(int(first - longest)), dayLiteral(last), dayLiteral(first));
    }
    // The old rows are dropped, so bookings outside a new span are let go.
    m_rows.clear();
    m_order.clear();
    int idColumn = -1;
    qsizetype fetched = 0;
    auto columns = snapshot.select(sql, [&](const Dataset::Columns& c, const char* row) {
        if (idColumn < 0)
            idColumn = firstColumn(c, "ID");
        ++fetched;
        std::unique_ptr<char[]> copy(new char[c.rowLength]);
        std::memcpy(copy.get(), row, c.rowLength);
        // Each fetched row is copied, because select reuses its buffer; a repeated id keeps the
        // last row.
        m_rows[integer(c, row, idColumn)] = std::move(copy);
    });
    m_columns = std::move(columns);
    m_idColumn = firstColumn(*m_columns, "ID");
    m_arrivalColumn = firstColumn(*m_columns, "DATE1");
    m_departureColumn = firstColumn(*m_columns, "DATE2");
    m_last.bookingRows += fetched;
    rebuildOrder();
}

bool Bookings::readChanges(Snapshot& snapshot, const Dataset& dataset)
{
    // Works only on a layout left by an earlier full read.
    if (m_idColumn < 0 || m_arrivalColumn < 0 || m_departureColumn < 0)
        return false;
    // Per booking: whether all its log rows are deletions.
    std::map<qint64, bool> changed;
    bool accounts = false;
    qsizetype logRows = 0;
    // OTV_ID set marks an account change, which makes the incremental read give up.
    snapshot.select(QStringLiteral("select RES_ID, OTV_ID, DELETED from RES_LOG where TRA_ID >= %1").arg(m_mark),
                    [&](const Dataset::Columns& c, const char* row) {
                        ++logRows;
                        if (!isNull(c, row, 1)) {
                            accounts = true;
                            return;
                        }
                        // try_emplace keeps an existing entry: rows for booking 7 with DELETED 1
                        // and then 0 leave it false, so it is read again; a booking with only
                        // deletions is just removed.
                        auto [it, inserted] = changed.try_emplace(integer(c, row, 0), true);
                        if (integer(c, row, 2) == 0)
                            it->second = false;
                    });
    m_last.logRows = logRows;
    if (accounts || qsizetype(changed.size()) > kMostChanged)
        return false;

    std::vector<qint64> wanted;
    for (const auto& [id, deletedOnly] : changed) {
        // Every changed id is erased first, so deleted bookings and those moved out of the span
        // vanish, and the re-read ones return only if keeps() accepts them.
        m_rows.erase(id);
        if (!deletedOnly)
            wanted.push_back(id);
    }
    const QString base = dataset.statementText();
    bool layoutKept = true;
    // The ids go in batches of kIdsPerStatement: 1201 ids take three statements of 500, 500 and
    // 201.
    for (size_t at = 0; at < wanted.size() && layoutKept; at += kIdsPerStatement) {
        QStringList ids;
        for (size_t i = at; i < std::min(wanted.size(), at + kIdsPerStatement); ++i)
            ids << QString::number(wanted[i]);
        std::vector<std::unique_ptr<char[]>> fetched;
        auto columns = snapshot.select(base + QStringLiteral("where RES.ID in (%1)").arg(ids.join(u',')),
                                       [&](const Dataset::Columns& c, const char* row) {
                                           std::unique_ptr<char[]> copy(new char[c.rowLength]);
                                           std::memcpy(copy.get(), row, c.rowLength);
                                           fetched.push_back(std::move(copy));
                                       });
        m_last.bookingRows += qsizetype(fetched.size());
        // Someone changed the tables' columns: the kept rows are of another layout.
        if (!sameLayout(*columns, *m_columns)) {
            // On a new layout the rows already erased do not matter, since refresh then runs
            // readFull, which clears m_rows.
            layoutKept = false;
            break;
        }
        for (auto& row : fetched) {
            const int arrival = int(integer(*m_columns, row.get(), m_arrivalColumn));
            const int departure = int(integer(*m_columns, row.get(), m_departureColumn));
            if (keeps(arrival, departure))
                m_rows[integer(*m_columns, row.get(), m_idColumn)] = std::move(row);
        }
    }
    if (!layoutKept)
        return false;
    rebuildOrder();
    return true;
}

// The map iterates in ascending id, so m_order is id order. Its pointers refer to buffers in
// m_rows, which erase and replace, so it is rebuilt after every change.
void Bookings::rebuildOrder()
{
    m_order.clear();
    m_order.reserve(m_rows.size());
    for (const auto& [id, row] : m_rows)
        m_order.push_back(row.get());
}

void Bookings::tidy(qint64 below)
{
    try {
        fb::Status status;
        IAttachment* attachment = m_connection.attachment().get();
        // Pruning runs in its own read-committed, nowait write transaction, apart from the
        // reading's snapshot.
        fb::Handle<ITransaction> transaction(attachment->startTransaction(&status, sizeof kTidyTpb, kTidyTpb));
        try {
            const QByteArray sql = QStringLiteral("execute procedure RES_LOG_TIDY(%1)").arg(below).toLatin1();
            attachment->execute(&status, transaction.get(), unsigned(sql.size()), sql.constData(), 3, nullptr,
                                nullptr, nullptr, nullptr);
            transaction->commit(&status);
            transaction.disown();
        } catch (...) {
            fb::Status again;
            transaction->rollback(&again);
            transaction.disown();
            // After the rollback the error goes on to the outer catch, which swallows it, so a
            // failed tidy never fails the reading.
            throw;
        }
    } catch (...) {
        // Another desk is at it, or this user may not: the log only stays longer.
    }
}

} // namespace data
