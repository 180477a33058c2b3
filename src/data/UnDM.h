#pragma once

#include "data/Bookings.h"
#include "data/Connection.h"
#include "data/Dataset.h"
#include "data/Transaction.h"

#include <QObject>

namespace data {

// A data source ties a control to a dataset; controls follow its changed() signal.
struct DataSource {
    Dataset* dataSet;
};

// The data module: every database object of the program. It has no behaviour
// of its own beyond its settings; the windows drive it.
class TDM {
public:
    TDM();
    ~TDM();
    TDM(const TDM&) = delete;
    TDM& operator=(const TDM&) = delete;

    Connection DB;
    // What qAll holds between its openings: the days the board shows,
    // refreshed by what changed.
    Bookings bookings{DB};

    Transaction Tran1;
    Transaction tr1;
    Transaction tAll;
    Transaction tZals;
    Transaction tOtv;
    Transaction tIm;
    // Reads of the search and the day's arrivals and departures.
    Transaction tFind;

    Dataset Quk;
    Dataset IBQuery2;
    Dataset qAll;
    Dataset tabZals;
    Dataset tabIm;
    Dataset tabOtv;
    // Reads of the write transaction tr1 (what a save checks before it writes).
    Dataset qCheck;
    // Every manager's name by number, for the board's colour legend; read with
    // the bookings (a restart of qAll closes it).
    Dataset qNames;
    // Bookings found by guest or telephone.
    Dataset qFind;
    // The bookings arriving or leaving on one day.
    Dataset qDay;

    DataSource All_ds{&qAll};
    DataSource Otv_ds{&tabOtv};
    DataSource Zals_ds{&tabZals};
    DataSource Im_ds{&tabIm};
};

// How long a write of tr1 waits for a row or room that another transaction
// holds, before it fails with a conflict.
constexpr int kLockTimeoutSeconds = 3;

// The program's one data module; set by whoever creates it (main, tests).
extern TDM* DM;

} // namespace data
