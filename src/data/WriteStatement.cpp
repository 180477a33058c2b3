#include "data/WriteStatement.h"

#include "data/ChangeEvents.h"
#include "data/Link.h"
#include "data/UnDM.h"
#include "platform/AppError.h"
#include "platform/Dialogs.h"

namespace data {

namespace {
// The notification of the desk's own commit comes back within a few
// milliseconds; counted before the re-read that follows, it causes no
// second reload of the board.
constexpr int kOwnChangeWaitMs = 250;
}

QString busyText()
{
    return QStringLiteral("Эти данные сейчас сохраняют на другом рабочем месте.\n"
                          "Ничего не записано, попробуйте ещё раз.");
}

bool isWriteConflict(const platform::AppError& e)
{
    // deadlock, update conflict, lock conflict: the first code of each
    const long code = e.iscCode();
    return code == 335544336L || code == 335544451L || code == 335544345L;
}

void showErrorBox(const QString& message)
{
    platform::showMessage({QStringLiteral("Ошибка"), message, platform::MsgIcon::Error, platform::Ok, platform::Ok});
}

bool refusedWhileLost()
{
    TDM& dm = *DM;
    dm.DB.changes().poll();
    if (!dm.DB.lost())
        return false;
    dm.DB.link().outageTold();
    showErrorBox(QStringLiteral("Нет связи с сервером. Ничего не записано"));
    return true;
}

bool refusedOnLoss(const platform::AppError& e)
{
    TDM& dm = *DM;
    if (!dm.DB.link().noteFailure(e.iscCode(), e.message()))
        return false;
    dm.DB.link().outageTold();
    showErrorBox(QStringLiteral("Нет связи с сервером. Ничего не записано"));
    return true;
}

WriteOutcome RunWriteStatement(const QStringList& statement, const std::function<void()>& preparation,
                               std::initializer_list<Dataset*> reopen, const WriteCheck& check, const QString& busy)
{
    TDM& dm = *DM;
    // A loss the events have told of already: nothing is tried, nothing closed.
    if (refusedWhileLost())
        return WriteOutcome::Unreachable;
    bool committing = false;
    try {
        dm.IBQuery2.close();
        dm.IBQuery2.setSql(statement);
        if (preparation)
            preparation();
        dm.tr1.begin();
        if (check) {
            QStringList checked = statement;
            if (!check(checked)) {
                dm.tr1.rollback();
                return WriteOutcome::Declined;
            }
            if (checked != statement)
                dm.IBQuery2.setSql(checked);
        }
        dm.IBQuery2.execute();
        committing = true;
        dm.tr1.commit();
        committing = false;
        if (dm.IBQuery2.affectedRows() > 0)
            dm.DB.changes().awaitChange(kOwnChangeWaitMs);
        for (Dataset* d : reopen) {
            d->close();
            d->open();
        }
    } catch (const platform::AppError& e) {
        if (dm.tr1.active()) {
            try {
                dm.tr1.rollback();
            } catch (const platform::AppError&) {
                // the rollback of a lost connection fails too; the handle is gone either way
            }
        }
        if (dm.DB.link().noteFailure(e.iscCode(), e.message())) {
            // The server rolls back what an attachment left open, unless the
            // commit itself reached it before the connection broke.
            dm.DB.link().outageTold();
            showErrorBox(committing ? QStringLiteral("Связь с сервером прервалась во время записи. Записано ли "
                                                     "изменение, будет видно, когда связь вернётся")
                                    : QStringLiteral("Нет связи с сервером. Ничего не записано"));
            return WriteOutcome::Unreachable;
        }
        if (isWriteConflict(e)) {
            showErrorBox(busy.isEmpty() ? busyText() : busy);
            return WriteOutcome::Busy;
        }
        showErrorBox(e.message());
        return WriteOutcome::Failed;
    }
    return WriteOutcome::Written;
}

bool ConfirmDeletion()
{
    return platform::showMessage({QStringLiteral("Удаление"), QStringLiteral("Продолжить удаление?"),
                                  platform::MsgIcon::Question, platform::Yes | platform::No, platform::Yes}) ==
           platform::Yes;
}

void restartDataset(Dataset& dataset)
{
    // While the connection is lost the dataset keeps what it shows.
    dataset.transaction().connection().checkLink();
    dataset.transaction().end();
    dataset.close();
    dataset.transaction().start();
    dataset.open();
}

} // namespace data
