/*
 * Watches two database events posted by triggers and turns their counts into Qt signals. subscribe
 * checks the triggers, makes the Shared state and queues a request. The client library calls
 * Callback on its own thread; it stores the block under the mutex, marks it pending, wakes
 * awaitChange and queues deliver on the owner's thread. take reads the counts, compares them with
 * the last ones seen, queues a new request carrying those counts, and emits changed, aliveChanged
 * or connectionLost. Requests are numbered so that callbacks of superseded requests are dropped,
 * and cancel clears the owner so that late callbacks do nothing.
 */
#include "data/ChangeEvents.h"

#include "data/fb/FbLibrary.h"
#include "data/fb/Handle.h"

#include <QByteArray>
#include <QMetaObject>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <vector>

using namespace Firebird;

namespace data {

const char* const ChangeEvents::kBookings = "RES_CHANGED";
const char* const ChangeEvents::kAccounts = "OTV_CHANGED";

namespace {

constexpr unsigned char kEpbVersion1 = 1;

// The event block of the classic API: version, then per name its length, the
// name and the count last seen (four bytes, low byte first).
QByteArray eventBlock(const unsigned (&counts)[2])
{
    // A count of 300 is written as the bytes 0x2C 0x01 0x00 0x00; the length is a single byte, so
    // each name must be under 256 bytes.
    QByteArray block;
    block.append(char(kEpbVersion1));
    const char* names[2] = {ChangeEvents::kBookings, ChangeEvents::kAccounts};
    for (int i = 0; i < 2; ++i) {
        const auto length = std::strlen(names[i]);
        block.append(char(length));
        block.append(names[i], qsizetype(length));
        for (int b = 0; b < 4; ++b)
            block.append(char((counts[i] >> (8 * b)) & 0xFF));
    }
    return block;
}

// The counts of a delivered block laid out as eventBlock(); false when it is not.
bool readCounts(const std::vector<unsigned char>& block, unsigned (&counts)[2])
{
    // Walks the layout of eventBlock: names are skipped, not compared, so the order must be the
    // same, and any block cut short gives false.
    size_t at = 1;
    if (block.empty() || block[0] != kEpbVersion1)
        return false;
    for (int i = 0; i < 2; ++i) {
        if (at >= block.size())
            return false;
        const size_t length = block[at++];
        if (at + length + 4 > block.size())
            return false;
        at += length;
        counts[i] = unsigned(block[at]) | unsigned(block[at + 1]) << 8 | unsigned(block[at + 2]) << 16 |
                    unsigned(block[at + 3]) << 24;
        at += 4;
    }
    return true;
}

// Whether both triggers that post the events exist and are active.
bool hasTriggers(IAttachment* attachment)
{
    fb::Status status;
    fb::Handle<ITransaction> tra;
    bool present = false;
    try {
        const unsigned char tpb[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_read_committed, isc_tpb_rec_version};
        tra.reset(attachment->startTransaction(&status, sizeof tpb, tpb));
        const char* sql = "select count(*) from RDB$TRIGGERS where RDB$TRIGGER_NAME in "
                          "('RES_POST_CHANGE', 'OTV_POST_CHANGE') and coalesce(RDB$TRIGGER_INACTIVE, 0) = 0";
        fb::Handle<IStatement> statement(
            attachment->prepare(&status, tra.get(), 0, sql, 3, IStatement::PREPARE_PREFETCH_METADATA));
        fb::Handle<IMessageMetadata> meta(statement->getOutputMetadata(&status));
        std::vector<unsigned char> row(meta->getMessageLength(&status));
        const unsigned offset = meta->getOffset(&status, 0);
        fb::Handle<IResultSet> cursor(statement->openCursor(&status, tra.get(), nullptr, nullptr, meta.get(), 0));
        if (cursor->fetchNext(&status, row.data()) == IStatus::RESULT_OK) {
            ISC_INT64 count = 0;
            // count(*) is read as a 64-bit integer at the column's offset; any error gives false
            // after a rollback.
            std::memcpy(&count, row.data() + offset, sizeof count);
            present = count == 2;
        }
        cursor->close(&status);
        cursor.disown();
        meta.reset();
        statement->free(&status);
        statement.disown();
        tra->commit(&status);
        tra.disown();
    } catch (const FbException&) {
        if (tra) {
            try {
                fb::Status again;
                tra->rollback(&again);
                tra.disown();
            } catch (const FbException&) {
            }
        }
        return false;
    }
    return present;
}

} // namespace

// What the library's thread and the owner's thread share.
struct ChangeEvents::Shared {
    // Held by shared_ptr, so a Callback that outlives the owner's reset still has its mutex.
    std::mutex mutex;
    std::condition_variable arrived;
    ChangeEvents* owner = nullptr; // null once cancelled
    // The request registered last; the one before it may still call back
    // (with nothing) when it is released.
    unsigned current = 0;
    std::vector<unsigned char> block;
    bool pending = false;
    bool lost = false;
};

class ChangeEvents::Callback final : public IEventCallbackImpl<Callback, ThrowStatusWrapper> {
public:
    // The reference count starts at 1, held by whoever made the callback.
    Callback(std::shared_ptr<Shared> shared, unsigned request) : m_shared(std::move(shared)), m_request(request) {}

    void addRef() override { ++m_refs; }
    int release() override
    {
        if (--m_refs == 0) {
            delete this;
            return 0;
        }
        return 1;
    }

    // On the client library's thread: keep the block, wake a waiter, and
    // hand the rest to the owner's thread.
    void eventCallbackFunction(unsigned length, const unsigned char* events) override
    {
        std::lock_guard lock(m_shared->mutex);
        // A cancelled owner, or a request other than the latest, drops the delivery.
        if (!m_shared->owner || m_shared->current != m_request)
            return;
        // An empty delivery is what the library sends when the connection
        // for the events has gone.
        if (length == 0 || !events)
            m_shared->lost = true;
        else
            m_shared->block.assign(events, events + length);
        m_shared->pending = true;
        m_shared->arrived.notify_all();
        // deliver runs later on the owner's thread; the library's thread only stores the block and
        // signals.
        QMetaObject::invokeMethod(m_shared->owner, "deliver", Qt::QueuedConnection);
    }

private:
    std::atomic<int> m_refs{1};
    std::shared_ptr<Shared> m_shared;
    const unsigned m_request;
};

ChangeEvents::ChangeEvents(QObject* parent) : QObject(parent) {}

ChangeEvents::~ChangeEvents()
{
    cancel();
}

void ChangeEvents::subscribe(IAttachment* attachment)
{
    // A new subscription starts from counts of 0; the first delivery only sets the baseline, and
    // without both triggers nothing is queued and alive stays false.
    cancel();
    m_attachment = attachment;
    m_counts[0] = m_counts[1] = 0;
    m_established = false;
    m_triggers = hasTriggers(attachment);
    if (!m_triggers)
        return;
    m_shared = std::make_shared<Shared>();
    m_shared->owner = this;
    queue();
}

void ChangeEvents::queue()
{
    // A request that has fired stays as it is until the end: releasing it
    // while the connection lives would cancel the request the library has
    // since put in its place.
    if (m_events) {
        m_fired.push_back(m_events);
        m_events = nullptr;
    }
    if (m_callback) {
        m_callback->release();
        m_callback = nullptr;
    }
    const QByteArray block = eventBlock(m_counts);
    unsigned request;
    {
        std::lock_guard lock(m_shared->mutex);
        // The number is raised under the lock, so any earlier callback sees itself outdated.
        request = ++m_shared->current;
    }
    auto* callback = new Callback(m_shared, request);
    fb::Status status;
    try {
        m_events = m_attachment->queEvents(&status, callback, unsigned(block.size()),
                                           reinterpret_cast<const unsigned char*>(block.constData()));
        m_callback = callback;
    } catch (const FbException&) {
        // If the request cannot be queued, the new callback is released and everything is
        // cancelled, which also turns alive off.
        callback->release();
        cancel();
    }
}

void ChangeEvents::cancel(bool attachmentGone) noexcept
{
    if (m_shared) {
        // The owner is cleared first, under the lock, so a callback already running returns at
        // once.
        std::lock_guard lock(m_shared->mutex);
        m_shared->owner = nullptr;
        m_shared->pending = false;
    }
    if (m_events) {
        auto* events = static_cast<IEvents*>(m_events);
        m_events = nullptr;
        bool released = false;
        // When the attachment is gone, cancel is not tried and the interface is only released.
        if (!attachmentGone) {
            try {
                fb::Status status;
                events->cancel(&status);
                released = true; // a successful cancel releases the interface
            } catch (...) {
            }
        }
        if (!released)
            events->release();
    }
    for (void* fired : m_fired)
        static_cast<IEvents*>(fired)->release();
    m_fired.clear();
    if (m_callback) {
        m_callback->release();
        m_callback = nullptr;
    }
    m_shared.reset();
    m_attachment = nullptr;
    m_established = false;
    setAlive(false);
}

void ChangeEvents::setAlive(bool alive)
{
    if (m_alive == alive)
        return;
    m_alive = alive;
    emit aliveChanged(alive);
}

bool ChangeEvents::take()
{
    if (!m_shared)
        return false;
    std::vector<unsigned char> block;
    bool lost = false;
    {
        std::lock_guard lock(m_shared->mutex);
        if (!m_shared->pending)
            return false;
        m_shared->pending = false;
        // The block is swapped out under the lock and parsed outside it.
        block.swap(m_shared->block);
        lost = m_shared->lost;
    }
    unsigned counts[2] = {0, 0};
    // A lost connection or a malformed block ends the subscription; only a lost connection emits
    // connectionLost.
    if (lost || !readCounts(block, counts)) {
        cancel(lost);
        if (lost)
            emit connectionLost();
        return false;
    }
    bool changed = false;
    // The first delivery only records the counts: with last counts {4, 1}, a later {5, 1} counts
    // as a change and raises m_sequence.
    if (m_established) {
        changed = counts[0] != m_counts[0] || counts[1] != m_counts[1];
    }
    m_counts[0] = counts[0];
    m_counts[1] = counts[1];
    const bool first = !m_established;
    m_established = true;
    if (changed)
        ++m_sequence;
    queue();
    // Alive turns on only after the first delivery, and only if the next request was queued.
    if (first && m_events)
        setAlive(true);
    return changed;
}

void ChangeEvents::deliver()
{
    if (take())
        emit changed();
}

void ChangeEvents::poll()
{
    deliver();
}

bool ChangeEvents::awaitChange(int timeoutMs)
{
    // The deadline is fixed once, so wakeups and deliveries that bring no change do not extend the
    // wait.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (take()) {
            emit changed();
            return true;
        }
        if (!m_alive || !m_shared)
            return false;
        // The local copy keeps the Shared state and its mutex alive for as long as the lock is
        // held.
        std::shared_ptr<Shared> shared = m_shared;
        std::unique_lock lock(shared->mutex);
        // Returns false on timeout; a pending delivery goes round the loop again through take.
        if (!shared->arrived.wait_until(lock, deadline, [&] { return shared->pending; }))
            return false;
    }
}

} // namespace data
