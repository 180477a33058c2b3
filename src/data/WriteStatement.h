#pragma once

#include <QStringList>
#include <functional>
#include <initializer_list>

namespace platform { class AppError; }

namespace data {

class Dataset;

// Runs in tr1 once it has begun, before the statement: may replace the
// statement; false sends nothing (tr1 is rolled back, no box).
using WriteCheck = std::function<bool(QStringList& statement)>;

enum class WriteOutcome {
    Written,  // committed
    Declined, // the check sent nothing
    Failed,   // rolled back, the error box shown
    // The connection was lost before or during the write: nothing written
    // (or, when it broke at the commit, not known), the box says which; an
    // editor keeps what was typed for a try once the desk is back.
    Unreachable,
    Busy,     // met another transaction's lock and gave up; rolled back, busyText shown
};

// "Эти данные сейчас сохраняют на другом рабочем месте. ..."
QString busyText();

// A write that met a row another transaction holds (when the wait timed out,
// or the holder changed the row and committed meanwhile).
bool isWriteConflict(const platform::AppError& e);

// Runs one write statement on IBQuery2 in tr1 and commits; on a failure of
// the program's error type it rolls back, shows the error box "Ошибка" and
// returns normally, so the caller's closing steps follow either way. A write
// that meets another desk's lock waits at most kLockTimeoutSeconds and then
// shows the error box with busy (busyText() when empty) instead.
WriteOutcome RunWriteStatement(const QStringList& statement, const std::function<void()>& preparation,
                               std::initializer_list<Dataset*> reopen, const WriteCheck& check = {},
                               const QString& busy = QString());

// While the connection is known to be lost: "Нет связи с сервером. Ничего не
// записано" in the error box; true then, and nothing should be tried.
bool refusedWhileLost();
// After a failure before anything was written: when it was the connection,
// the same box; true then.
bool refusedOnLoss(const platform::AppError& e);

// "Продолжить удаление?": true for Yes.
bool ConfirmDeletion();

// The error box: the message, caption "Ошибка", stop icon, OK.
void showErrorBox(const QString& message);

// End its transaction (rolled back), close it, start the transaction, open it.
void restartDataset(Dataset& dataset);

} // namespace data
