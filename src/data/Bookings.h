#pragma once

#include "data/Dataset.h"

#include <QtGlobal>

#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace data {

class Connection;

// The bookings that qAll holds between its openings: those of the days the
// board shows, refreshed at each opening from the change log (db/changelog.sql)
// by the rows changed since the last reading, so that a change costs a desk
// the changed rows and not the whole history.
//
// Every reading runs in a snapshot of its own and is marked with the oldest
// transaction active when that snapshot began: every transaction below the
// mark had ended and is in the reading; the next reading takes the log from
// the mark on. A transaction that started early and committed late is thus
// read again, never missed. Where the log cannot answer (no log, its triggers
// inactive, the mark below what the log keeps, a log carried over a restore,
// an account changed, a new attachment) the reading reads its days in full.
//
// Rows are in booking id order, whichever way they were read.
class Bookings {
public:
    explicit Bookings(Connection& connection);
    ~Bookings();
    Bookings(const Bookings&) = delete;
    Bookings& operator=(const Bookings&) = delete;

    // The days kept, as day numbers (Dataset::dayNumber), both included:
    // bookings taking any of them. Another span is read in full at the next
    // reading and the bookings outside it are let go.
    void setDays(int first, int last);
    // Every booking (the default).
    void setAllDays();
    bool allDays() const { return !m_days.has_value(); }

    // The next reading reads the days in full (after re-attaching, above all).
    void forget();

    // Reads into the keeper what qAll's next opening shows (Dataset::open).
    void refresh(const Dataset& dataset);

    // What the last reading did: for the tests and the benchmark.
    struct Reading {
        bool full = false;
        // Rows of the log and bookings fetched.
        qsizetype logRows = 0;
        qsizetype bookingRows = 0;
    };
    const Reading& lastReading() const { return m_last; }
    quint64 fullReadings() const { return m_fullReadings; }
    quint64 deltaReadings() const { return m_deltaReadings; }
    // Bookings held now.
    qsizetype size() const { return qsizetype(m_rows.size()); }

    // The log is pruned below this many transactions behind a reader's mark.
    static constexpr qint64 kKeepTransactions = 20000;
    // More changed bookings than this are read as the whole span.
    static constexpr qsizetype kMostChanged = 2000;

private:
    friend class Dataset;
    struct Snapshot;

    const std::shared_ptr<const Dataset::Columns>& columns() const { return m_columns; }
    const std::vector<const char*>& rows() const { return m_order; }

    bool keeps(int arrival, int departure) const;
    void readFull(Snapshot& snapshot, const Dataset& dataset);
    // False when the log cannot answer after all.
    bool readChanges(Snapshot& snapshot, const Dataset& dataset);
    void tidy(qint64 below);
    void rebuildOrder();

    Connection& m_connection;
    std::optional<std::pair<int, int>> m_days;
    // By booking id; each a row of qAll's layout.
    std::map<qint64, std::unique_ptr<char[]>> m_rows;
    std::vector<const char*> m_order;
    std::shared_ptr<const Dataset::Columns> m_columns;
    int m_idColumn = -1, m_arrivalColumn = -1, m_departureColumn = -1;
    bool m_valid = false;
    qint64 m_mark = 0;
    quint64 m_attachment = 0;
    Reading m_last;
    quint64 m_fullReadings = 0;
    quint64 m_deltaReadings = 0;
};

} // namespace data
