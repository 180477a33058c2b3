/*
 * Runs a select over its transaction and holds the result as raw row messages, laid out exactly as
 * the output metadata describes, in fixed-size chunks; fields are decoded only when read, from
 * each column's offset and null offset. A query dataset takes its SQL lines and binds its
 * parameters through an input message typed after the values; a table dataset builds "select *
 * from" with an optional filter and order. When a keeper is set, open() takes columns and rows
 * from it instead of fetching. Field reads go through the reachable list that bindFields builds.
 * Each open records the change sequence and bumps the generation.
 */
#include "data/Dataset.h"

#include "data/Bookings.h"
#include "data/ChangeEvents.h"
#include "data/DatasetColumns.h"
#include "data/Connection.h"
#include "data/Transaction.h"
#include "data/Win1251.h"
#include "data/fb/FbLibrary.h"
#include "data/fb/Handle.h"
#include "platform/AppError.h"
#include "platform/Regional.h"

#include <cstring>

using namespace Firebird;

namespace data {

namespace {

// Rows are fetched into chunks of this many rows of rowLength bytes each; a chunk never moves once
// allocated, so the row pointers into it stay valid until close.
constexpr size_t kRowsPerChunk = 512;
// 17.11.1858, day 0 of the database's date count.
constexpr qint64 kJulianDayOfZero = 2400001;

// A count of zero or less gives 1.
qint64 pow10(int n)
{
    qint64 v = 1;
    while (n-- > 0)
        v *= 10;
    return v;
}

// A scaled integer as text: no trailing zeros in the fraction, the regional
// decimal separator (4500.00 -> "4500", 849.15 -> "849,15").
QString scaledText(qint64 value, int scale)
{
    // A positive scale multiplies, e.g. value 45 at scale 2 reads as "4500".
    if (scale >= 0)
        return QString::number(value * pow10(scale));
    const qint64 divisor = pow10(-scale);
    const bool negative = value < 0;
    // The magnitude is taken in unsigned arithmetic, so even the most negative qint64 can be
    // negated.
    const quint64 magnitude = negative ? quint64(0) - quint64(value) : quint64(value);
    const quint64 whole = magnitude / quint64(divisor);
    // For 84905 at scale -2: divisor 100, whole 849, fraction 5, padded to "05", giving "849,05";
    // 84910 gives "10", chopped to "1", giving "849,1".
    quint64 fraction = magnitude % quint64(divisor);
    QString text = QString::number(whole);
    if (fraction != 0) {
        QString digits = QString::number(fraction).rightJustified(-scale, QLatin1Char('0'));
        while (digits.endsWith(QLatin1Char('0')))
            digits.chop(1);
        text += platform::decimalSeparator() + digits;
    }
    if (negative && (whole != 0 || fraction != 0))
        text.prepend(QLatin1Char('-'));
    return text;
}

QString doubleText(double v)
{
    // Fifteen significant digits; very large or very small values may come out in exponent form.
    QString text = QString::number(v, 'g', 15);
    text.replace(QLatin1Char('.'), platform::decimalSeparator());
    return text;
}

} // namespace

// A query dataset; it registers with its transaction, which reaches it again through datasets()
// when the connection closes.
Dataset::Dataset(QString name, Transaction& transaction, QStringList sql, QList<FieldDef> fields)
    : m_name(std::move(name)), m_transaction(transaction), m_kind(Kind::Query), m_sql(std::move(sql)),
      m_fields(std::move(fields))
{
    m_transaction.addDataset(this);
}

// A table dataset: its statement is built from the table, the filter and the order on every open.
Dataset::Dataset(QString name, Transaction& transaction, QString table, QString orderBy, QList<FieldDef> fields)
    : m_name(std::move(name)), m_transaction(transaction), m_kind(Kind::Table), m_table(std::move(table)),
      m_orderBy(std::move(orderBy)), m_fields(std::move(fields))
{
    m_transaction.addDataset(this);
}

Dataset::~Dataset() = default;

// A table gives e.g. "select * from T where F order by O", with the filter only while filtering is
// on and the filter is non-empty. A query ends every line, the last included, with CR LF.
QString Dataset::statementText() const
{
    if (m_kind == Kind::Table) {
        QString text = QStringLiteral("select * from ") + m_table;
        if (m_filtered && !m_filter.isEmpty())
            text += QStringLiteral(" where ") + m_filter;
        if (!m_orderBy.isEmpty())
            text += QStringLiteral(" order by ") + m_orderBy;
        return text;
    }
    QString text;
    for (const QString& line : m_sql)
        text += line + QLatin1String("\r\n");
    return text;
}

// Closing first drops the rows of the old statement; the new text takes effect at the next open.
void Dataset::setSql(const QStringList& lines)
{
    close();
    m_sql = lines;
}

// As with setSql, the new values are bound only at the next open.
void Dataset::setParams(const QList<QVariant>& values)
{
    close();
    m_params = values;
}

namespace {

// The input message of the statement's markers, typed after the values rather
// than after what the server guessed, so that a text never gets cut to the
// length of the column it is compared with.
struct InputMessage {
    fb::Handle<IMessageMetadata> meta;
    std::vector<unsigned char> buffer;
};

// A count that differs from the statement's markers throws. With no markers the message stays
// empty, and open() then passes no buffer. Each type is the base SQL type plus one, which sets the
// nullable bit, so that a null QVariant can be sent.
InputMessage inputMessage(IStatement* statement, const QList<QVariant>& values, fb::Status& status)
{
    InputMessage in;
    fb::Handle<IMessageMetadata> guessed(statement->getInputMetadata(&status));
    const unsigned count = guessed->getCount(&status);
    if (count != unsigned(values.size()))
        throw platform::AppError(
            QStringLiteral("The statement has %1 parameters, %2 given").arg(count).arg(values.size()));
    if (count == 0)
        return in;
    // Each text is encoded once here and reused when the buffer is filled, so the declared length
    // matches the bytes written.
    std::vector<QByteArray> texts(count);
    fb::Handle<IMetadataBuilder> builder(guessed->getBuilder(&status));
    for (unsigned i = 0; i < count; ++i) {
        const QVariant& v = values[int(i)];
        switch (v.typeId()) {
        case QMetaType::QDate:
            builder->setType(&status, i, SQL_TYPE_DATE + 1);
            builder->setLength(&status, i, 4);
            break;
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
            builder->setType(&status, i, SQL_INT64 + 1);
            builder->setLength(&status, i, 8);
            builder->setScale(&status, i, 0);
            break;
        default:
            texts[i] = toWin1251(v.toString());
            builder->setType(&status, i, SQL_VARYING + 1);
            // The length is the text's own length, at least 1, so an empty string still gets a
            // valid varying field.
            builder->setLength(&status, i, unsigned(qMax<qsizetype>(1, texts[i].size())));
            builder->setCharSet(&status, i, 52); // WIN1251
            break;
        }
    }
    in.meta.reset(builder->getMetadata(&status));
    // The buffer is zero-filled, so a null parameter's data bytes are left as zeros.
    in.buffer.assign(in.meta->getMessageLength(&status), 0);
    for (unsigned i = 0; i < count; ++i) {
        const QVariant& v = values[int(i)];
        unsigned char* field = in.buffer.data() + in.meta->getOffset(&status, i);
        // An indicator of -1 marks a null; the data bytes are then not written.
        const qint16 null = v.isNull() ? -1 : 0;
        std::memcpy(in.buffer.data() + in.meta->getNullOffset(&status, i), &null, sizeof null);
        if (v.isNull())
            continue;
        switch (v.typeId()) {
        case QMetaType::QDate: {
            const qint32 day = Dataset::dayNumber(v.toDate());
            std::memcpy(field, &day, 4);
            break;
        }
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt: {
            const qint64 n = v.toLongLong();
            std::memcpy(field, &n, 8);
            break;
        }
        default: {
            // A varying field is a 2-byte length followed by the bytes, e.g. a 6-letter Cyrillic
            // name becomes length 6 and 6 WIN1251 bytes.
            const quint16 length = quint16(texts[i].size());
            std::memcpy(field, &length, 2);
            std::memcpy(field + 2, texts[i].constData(), size_t(texts[i].size()));
            break;
        }
        }
    }
    return in;
}

} // namespace

// Column names are the aliases, upper-cased for case-insensitive lookup. The low bit of each type
// (nullability) is masked off so the readers can switch on the base type.
std::shared_ptr<const Dataset::Columns> Dataset::describe(void* metadata)
{
    auto* meta = static_cast<IMessageMetadata*>(metadata);
    fb::Status status;
    auto columns = std::make_shared<Columns>();
    const unsigned count = meta->getCount(&status);
    for (unsigned i = 0; i < count; ++i) {
        Column c;
        c.name = fromWin1251(QByteArray(meta->getAlias(&status, i))).toUpper();
        c.type = meta->getType(&status, i) & ~1u;
        c.length = meta->getLength(&status, i);
        c.scale = meta->getScale(&status, i);
        c.offset = meta->getOffset(&status, i);
        c.nullOffset = meta->getNullOffset(&status, i);
        columns->list.push_back(std::move(c));
    }
    columns->rowLength = meta->getMessageLength(&status);
    return columns;
}

// Without a fixed set, each name is reachable at its first column only, so in a join yielding two
// ID columns only the first can be read. With a fixed set, every field must exist or the bind
// throws, and it maps to the first column of that name.
void Dataset::bindFields(const Columns& columns)
{
    // Reachable fields: the fixed set, or every column of the result.
    m_reachable.clear();
    auto firstColumn = [&](const QString& upper) {
        for (size_t i = 0; i < columns.list.size(); ++i)
            if (columns.list[i].name == upper)
                return int(i);
        return -1;
    };
    if (m_fields.isEmpty()) {
        for (size_t i = 0; i < columns.list.size(); ++i)
            if (firstColumn(columns.list[i].name) == int(i))
                m_reachable.emplace_back(columns.list[i].name, int(i));
    } else {
        for (const FieldDef& f : m_fields) {
            const QString upper = f.name.toUpper();
            const int index = firstColumn(upper);
            if (index < 0)
                throw platform::AppError(QStringLiteral("Field '%1' not found").arg(f.name));
            m_reachable.emplace_back(upper, index);
        }
    }
}

// Does nothing when already open; opens the connection if needed. An empty statement throws before
// the transaction is started.
void Dataset::open()
{
    if (m_open)
        return;
    Connection& connection = m_transaction.connection();
    if (!connection.isOpen())
        connection.open();
    const QString text = statementText();
    if (text.trimmed().isEmpty())
        throw platform::AppError(QStringLiteral("%1: SQL statement is empty").arg(m_name));
    const QByteArray sql = toWin1251(text);
    m_transaction.startAutomatically();
    // Taken before the rows: a change notified during the fetch counts as unseen.
    const quint64 changesAtOpen = connection.changes().sequence();

    // Keeper path: rows and columns are shared with the keeper, and m_chunks stays empty, as
    // close() left it.
    if (m_keeper) {
        try {
            m_keeper->refresh(*this);
            bindFields(*m_keeper->columns());
        } catch (...) {
            m_reachable.clear();
            throw;
        }
        m_columns = m_keeper->columns();
        m_rows = m_keeper->rows();
        m_rowCount = m_rows.size();
        m_rowLength = m_columns->rowLength;
        m_current = m_rowCount > 0 ? 0 : -1;
        m_open = true;
        ++m_generation;
        m_changesAtOpen = changesAtOpen;
        emit changed();
        return;
    }

    std::shared_ptr<const Columns> columns;
    std::vector<std::unique_ptr<char[]>> chunks;
    std::vector<const char*> rows;
    unsigned rowLength = 0;

    fb::Status status;
    try {
        ITransaction* transaction = m_transaction.handle().get();
        fb::Handle<IStatement> statement(connection.attachment()->prepare(
            &status, transaction, unsigned(sql.size()), sql.constData(), 3, IStatement::PREPARE_PREFETCH_METADATA));
        // A non-select is freed on the server and the handle disowned, so it is not released a
        // second time when the exception unwinds.
        if (statement->getType(&status) != isc_info_sql_stmt_select &&
            statement->getType(&status) != isc_info_sql_stmt_select_for_upd) {
            statement->free(&status);
            statement.disown();
            throw platform::AppError(QStringLiteral("%1: the statement is not a select").arg(m_name));
        }
        fb::Handle<IMessageMetadata> meta(statement->getOutputMetadata(&status));
        columns = describe(meta.get());
        rowLength = columns->rowLength;
        bindFields(*columns);

        // A statement without markers takes no input message.
        InputMessage in = inputMessage(statement.get(), m_params, status);
        fb::Handle<IResultSet> cursor(statement->openCursor(&status, transaction, in.meta.get(),
                                                            in.buffer.empty() ? nullptr : in.buffer.data(),
                                                            meta.get(), 0));
        // Rows are fetched straight into their place.
        size_t inChunk = kRowsPerChunk;
        // The last fetch always targets one unused slot: with 1000 rows there are 2 chunks (512 +
        // 488 rows) and the failing fetch lands in slot 488; with exactly 512 rows a third, empty
        // chunk is allocated; with no rows one chunk is allocated and left unused.
        for (;;) {
            if (inChunk == kRowsPerChunk) {
                chunks.emplace_back(new char[size_t(rowLength) * kRowsPerChunk]);
                inChunk = 0;
            }
            char* place = chunks.back().get() + size_t(rowLength) * inChunk;
            if (cursor->fetchNext(&status, place) != IStatus::RESULT_OK)
                break;
            ++inChunk;
            rows.push_back(place);
        }
        // Closed and freed explicitly, then disowned, so that a server failure here throws through
        // the catch below.
        cursor->close(&status);
        cursor.disown();
        meta.reset();
        statement->free(&status);
        statement.disown();
    } catch (...) {
        // The handles have let go of what the library still held.
        m_reachable.clear();
        fb::rethrowCurrent();
    }

    // Members change only after a complete fetch, so a failure leaves the dataset closed with no
    // partial rows.
    m_columns = std::move(columns);
    m_chunks = std::move(chunks);
    m_rows = std::move(rows);
    m_rowCount = m_rows.size();
    m_rowLength = rowLength;
    m_current = m_rowCount > 0 ? 0 : -1;
    m_open = true;
    ++m_generation;
    m_changesAtOpen = changesAtOpen;
    emit changed();
}

// Repeated calls do nothing; the transaction is told after the views have been signalled.
void Dataset::close()
{
    if (!m_open)
        return;
    m_open = false;
    m_chunks.clear();
    m_chunks.shrink_to_fit();
    m_rows.clear();
    m_rows.shrink_to_fit();
    m_rowCount = 0;
    m_current = -1;
    emit changed();
    m_transaction.datasetClosed();
}

// A closed dataset stays closed; only an open one is read afresh.
void Dataset::reselect()
{
    if (!m_open)
        return;
    close();
    open();
}

// A new condition re-reads only while filtering is on; otherwise it is kept for later.
void Dataset::setFilter(const QString& condition)
{
    if (m_filter == condition)
        return;
    m_filter = condition;
    if (m_filtered)
        reselect();
}

void Dataset::setFiltered(bool on)
{
    if (m_filtered == on)
        return;
    m_filtered = on;
    reselect();
}

// Only re-signals, so views redraw from the unchanged rows.
void Dataset::cancel()
{
    emit changed();
}

// recNo is 1-based and clamped: with 10 rows, 0 selects row 1 and 25 selects row 10. No signal
// when the current row does not move.
void Dataset::moveTo(int recNo)
{
    if (!m_open || m_rowCount == 0)
        return;
    qsizetype index = recNo - 1;
    if (index < 0)
        index = 0;
    if (index >= qsizetype(m_rowCount))
        index = qsizetype(m_rowCount) - 1;
    if (index == m_current)
        return;
    m_current = index;
    emit changed();
}

// Runs a statement with no parameters; it needs the dataset closed, SQL present, the connection
// open and the transaction active. When the statement returns values, only a non-null first column
// of integer type is kept in m_returned; anything else leaves it empty.
void Dataset::execute()
{
    if (m_open)
        throw platform::AppError(QStringLiteral("%1: the query is open").arg(m_name));
    if (m_sql.isEmpty())
        throw platform::AppError(QStringLiteral("%1: SQL statement is empty").arg(m_name));
    Connection& connection = m_transaction.connection();
    connection.checkOpen();
    if (!m_transaction.active())
        throw platform::AppError(QStringLiteral("%1: Transaction is not active").arg(m_transaction.name()));
    const QByteArray sql = toWin1251(statementText());
    fb::Status status;
    try {
        ITransaction* transaction = m_transaction.handle().get();
        fb::Handle<IStatement> statement(
            connection.attachment()->prepare(&status, transaction, unsigned(sql.size()), sql.constData(), 3, 0));
        m_affected = 0;
        m_returned.clear();
        fb::Handle<IMessageMetadata> out(statement->getOutputMetadata(&status));
        if (out->getCount(&status) == 0) {
            statement->execute(&status, transaction, nullptr, nullptr, nullptr, nullptr);
        } else {
            std::vector<char> buffer(out->getMessageLength(&status));
            statement->execute(&status, transaction, nullptr, nullptr, out.get(), buffer.data());
            const unsigned type = out->getType(&status, 0) & ~1u;
            qint16 indicator = 0;
            std::memcpy(&indicator, buffer.data() + out->getNullOffset(&status, 0), sizeof indicator);
            const char* p = buffer.data() + out->getOffset(&status, 0);
            if (indicator == 0 && type == SQL_LONG) {
                qint32 v;
                std::memcpy(&v, p, 4);
                m_returned = QString::number(v);
            } else if (indicator == 0 && type == SQL_INT64) {
                qint64 v;
                std::memcpy(&v, p, 8);
                m_returned = QString::number(v);
            }
        }
        m_affected = statement->getAffectedRecords(&status);
        statement->free(&status);
        statement.disown();
    } catch (const FbException& e) {
        fb::rethrow(e);
    }
}

// index must lie in 0..rowCount-1.
const char* Dataset::row(qsizetype index) const
{
    return m_rows[size_t(index)];
}

// Case-insensitive; -1 whenever the dataset is closed.
int Dataset::fieldIndex(const QString& field) const
{
    if (!m_open)
        return -1;
    for (const auto& [name, index] : m_reachable)
        if (name.compare(field, Qt::CaseInsensitive) == 0)
            return index;
    return -1;
}

void Dataset::notFound(const QString& field) const
{
    throw platform::AppError(QStringLiteral("%1: Field '%2' not found").arg(m_name, field));
}

// -1 for a field of the fixed set on a dataset without a current row (reads as null).
int Dataset::reachableColumn(const QString& field) const
{
    if (m_open) {
        const int index = fieldIndex(field);
        if (index < 0)
            notFound(field);
        return hasCurrent() ? index : -1;
    }
    for (const FieldDef& f : m_fields)
        if (f.name.compare(field, Qt::CaseInsensitive) == 0)
            return -1;
    notFound(field);
}

int Dataset::columnCount() const
{
    return m_open && m_columns ? int(m_columns->list.size()) : 0;
}

// The 2-byte indicator is non-zero for a null.
bool Dataset::nullAt(qsizetype r, int column) const
{
    const Column& c = m_columns->list[size_t(column)];
    const char* data = row(r);
    qint16 indicator;
    std::memcpy(&indicator, data + c.nullOffset, sizeof indicator);
    return indicator != 0;
}

// A null reads as 0. Scaled integers are truncated toward zero, e.g. 84915 at scale -2 gives 849.
// Dates give their day number, floating values are truncated, and other types are parsed from
// their text, throwing when that fails.
qint64 Dataset::integerAt(qsizetype r, int column) const
{
    if (nullAt(r, column))
        return 0;
    const Column& c = m_columns->list[size_t(column)];
    const char* p = row(r) + c.offset;
    qint64 value = 0;
    switch (c.type) {
    case SQL_SHORT: { qint16 v; std::memcpy(&v, p, 2); value = v; break; }
    case SQL_LONG: { qint32 v; std::memcpy(&v, p, 4); value = v; break; }
    case SQL_INT64: { qint64 v; std::memcpy(&v, p, 8); value = v; break; }
    case SQL_TYPE_DATE: { qint32 v; std::memcpy(&v, p, 4); return v; }
    case SQL_DOUBLE: { double v; std::memcpy(&v, p, 8); return qint64(v); }
    case SQL_FLOAT: { float v; std::memcpy(&v, p, 4); return qint64(v); }
    default: {
        bool ok = false;
        const qint64 v = columnText(r, column).trimmed().toLongLong(&ok);
        if (!ok)
            throw platform::AppError(QStringLiteral("'%1' is not a valid integer value").arg(columnText(r, column)));
        return v;
    }
    }
    if (c.scale < 0)
        value /= pow10(-c.scale);
    else if (c.scale > 0)
        value *= pow10(c.scale);
    return value;
}

// A null reads as day 0; any type other than date or timestamp throws.
int Dataset::dayNumberAt(qsizetype r, int column) const
{
    if (nullAt(r, column))
        return 0;
    const Column& c = m_columns->list[size_t(column)];
    const char* p = row(r) + c.offset;
    qint32 v = 0;
    if (c.type == SQL_TYPE_DATE || c.type == SQL_TIMESTAMP) // a timestamp starts with its date
        std::memcpy(&v, p, 4);
    else
        throw platform::AppError(QStringLiteral("%1: Field '%2' is not a date").arg(m_name, c.name));
    return v;
}

// Reads no null indicator; textAt checks it first. A varying length is clipped to the declared
// length, and a fixed-length text loses its trailing blanks.
QString Dataset::columnText(qsizetype r, int column) const
{
    const Column& c = m_columns->list[size_t(column)];
    const char* p = row(r) + c.offset;
    switch (c.type) {
    case SQL_VARYING: {
        quint16 length;
        std::memcpy(&length, p, 2);
        return fromWin1251(p + 2, qMin<qsizetype>(length, c.length));
    }
    case SQL_TEXT: {
        qsizetype length = c.length;
        while (length > 0 && p[length - 1] == ' ')
            --length;
        return fromWin1251(p, length);
    }
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64: {
        qint64 v = 0;
        if (c.type == SQL_SHORT) { qint16 s; std::memcpy(&s, p, 2); v = s; }
        else if (c.type == SQL_LONG) { qint32 s; std::memcpy(&s, p, 4); v = s; }
        else std::memcpy(&v, p, 8);
        return scaledText(v, c.scale);
    }
    case SQL_DOUBLE: { double v; std::memcpy(&v, p, 8); return doubleText(v); }
    case SQL_FLOAT: { float v; std::memcpy(&v, p, 4); return doubleText(v); }
    case SQL_TYPE_DATE: {
        qint32 v;
        std::memcpy(&v, p, 4);
        return platform::dateToText(dateOfDayNumber(v));
    }
    // The time is in ten-thousandths of a second: 450000000 gives 45000000 ms, shown as 12:30:00.
    // A time of zero shows the date alone.
    case SQL_TIMESTAMP: {
        qint32 d;
        quint32 t;
        std::memcpy(&d, p, 4);
        std::memcpy(&t, p + 4, 4);
        QString text = platform::dateToText(dateOfDayNumber(d));
        if (t != 0)
            text += QLatin1Char(' ') + QTime::fromMSecsSinceStartOfDay(int(t / 10)).toString(QStringLiteral("hh:mm:ss"));
        return text;
    }
    case SQL_BOOLEAN:
        return *p ? QStringLiteral("True") : QStringLiteral("False");
    default:
        return QString();
    }
}

QString Dataset::textAt(qsizetype r, int column) const
{
    if (nullAt(r, column))
        return QString();
    return columnText(r, column);
}

QString Dataset::text(const QString& field) const
{
    const int column = reachableColumn(field);
    // An empty string also stands for a field of a closed fixed set and for a dataset with no
    // current row.
    return column < 0 ? QString() : textAt(m_current, column);
}

qint64 Dataset::asInteger(const QString& field) const
{
    const int column = reachableColumn(field);
    // Reads 0 wherever text() reads empty.
    return column < 0 ? 0 : integerAt(m_current, column);
}

QDate Dataset::asDate(const QString& field) const
{
    const int column = reachableColumn(field);
    if (column < 0 || nullAt(m_current, column))
        return QDate(1899, 12, 30); // the zero date of the date type
    return dateOfDayNumber(dayNumberAt(m_current, column));
}

bool Dataset::isNull(const QString& field) const
{
    const int column = reachableColumn(field);
    return column < 0 || nullAt(m_current, column);
}

int Dataset::dayNumber(const QDate& date)
{
    // 17.11.1858 is Julian day 2400001 and gives 0; 1.1.2000 is Julian day 2451545 and gives
    // 51544.
    return int(date.toJulianDay() - kJulianDayOfZero);
}

QDate Dataset::dateOfDayNumber(int days)
{
    return QDate::fromJulianDay(days + kJulianDayOfZero);
}

} // namespace data
